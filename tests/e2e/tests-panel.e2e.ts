// The Tests tab: strings judged live on every run, the checks a string that
// should match can ask for (through a run of its own in the real engine), and
// the lists kept across a reload, in Chromium against quilvex-serve.
import AxeBuilder from "@axe-core/playwright";
import { expect, type Page, test } from "@playwright/test";
import { fill } from "./editors";

const panel = (page: Page) => page.locator("#tests-panel");
const counter = (page: Page) => page.locator("#test-count");
const section = (page: Page, index: 0 | 1) => panel(page).locator(".tests-section").nth(index);
const rows = (page: Page, index: 0 | 1) => section(page, index).locator(".test-row");
const status = (page: Page, index: 0 | 1, row: number) => rows(page, index).nth(row).locator(".test-status");

/** Adds a string to a section through its button and types it. */
async function add(page: Page, index: 0 | 1, text: string) {
  await section(page, index).locator(".tests-add").click();
  await page.keyboard.insertText(text);
}

/** Opens a should-match string's detail editor. */
async function openDetail(page: Page, row: number) {
  await rows(page, 0).nth(row).getByRole("button", { name: "More to check" }).click();
  return section(page, 0).locator(".test-detail").nth(0);
}

test.beforeEach(async ({ page }) => {
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.goto("/");
  await expect(page.locator("#status")).toContainText("ms");
  await page.locator("#tab-tests").click();
});

test("strings that should and should not match are judged as they are typed", async ({ page }) => {
  await expect(panel(page).locator(".tests-hint")).toHaveText(
    "Each string is searched on its own, with the pattern as written. ⋯ on a string that should match asks more of it: the whole string, the exact match, its groups, or the replacement.",
  );
  await expect(panel(page).locator(".tests-title")).toHaveText(["Should match", "Should not match"]);
  await expect(counter(page)).toBeHidden();
  await fill(page, "pattern", "^a");

  await add(page, 0, "a");
  const field = rows(page, 0).nth(0).getByRole("textbox", { name: "Should match, string 1" });
  await expect(field).toBeFocused();
  await expect(field).toHaveAttribute("placeholder", "text the pattern must find");
  await add(page, 1, "ba");
  await expect(rows(page, 1).nth(0).locator(".test-string")).toHaveAttribute("placeholder", "text the pattern must not find");

  await expect(status(page, 0, 0)).toHaveText("✓");
  await expect(status(page, 0, 0)).toHaveAccessibleName("Passes: found “a” at 0");
  await expect(field).toHaveAccessibleDescription("Passes: found “a” at 0");
  await expect(status(page, 1, 0)).toHaveText("✓");
  await expect(status(page, 1, 0)).toHaveAccessibleName("Passes: no match");
  await expect(counter(page)).toHaveText("2/2");
  await expect(counter(page)).toHaveClass(/\bpass\b/);

  // Typing in a string judges it again; the counter turns to fail.
  await page.keyboard.press("Home");
  await page.keyboard.insertText("a");
  await expect(status(page, 1, 0)).toHaveText("✗");
  await expect(status(page, 1, 0)).toHaveAccessibleName("Fails: found “a” at 0");
  await expect(counter(page)).toHaveText("1/2");
  await expect(counter(page)).toHaveClass(/\bfail\b/);

  // Enter inserts an empty string after the current one; × removes one.
  await field.press("Enter");
  await expect(rows(page, 0)).toHaveCount(2);
  await expect(rows(page, 0).nth(1).locator(".test-string")).toBeFocused();
  await expect(status(page, 0, 1)).toHaveAccessibleName("Fails: no match");
  await rows(page, 0).nth(1).getByRole("button", { name: "Remove this string" }).click();
  await expect(rows(page, 0)).toHaveCount(1);
  await expect(counter(page)).toHaveText("1/2");
});

test("a string that must match whole fails with the match written as JSON", async ({ page }) => {
  await fill(page, "pattern", "b");
  await add(page, 0, "abc");
  const more = rows(page, 0).nth(0).locator(".test-more");
  await expect(more).toHaveAttribute("title", "Ask more of it: the whole string, the exact match, its groups, the replacement");
  await expect(more).not.toHaveClass(/has-detail/);
  const detail = await openDetail(page, 0);
  await detail.getByLabel("The match is the whole string").check();
  await expect(more).toHaveClass(/has-detail/);
  await expect(status(page, 0, 0)).toHaveText("✗");
  await expect(status(page, 0, 0)).toHaveAccessibleName("Fails: the match \"b\" isn’t the whole string");

  // The tooltip shows on hover, with the same words.
  await status(page, 0, 0).hover();
  await expect(page.locator(".tooltip:not([hidden])")).toContainText("Fails: the match \"b\" isn’t the whole string");

  await detail.getByLabel("The match is the whole string").uncheck();
  await expect(more).not.toHaveClass(/has-detail/);
  await expect(status(page, 0, 0)).toHaveAccessibleName("Passes: found “b” at 1");
});

test("group expectations are checked by a run of the string alone in PCRE2", async ({ page }) => {
  await page.locator("#flavor").selectOption({ label: "PCRE2" });
  await fill(page, "pattern", "(?<year>\\d{4})-(\\d\\d)");
  await add(page, 0, "on 2024-05");
  const detail = await openDetail(page, 0);
  await expect(detail.getByRole("textbox")).toHaveCount(4);
  const year = detail.getByLabel("Group “year”");
  await expect(year).toHaveAttribute("placeholder", "anything");

  await year.fill("2024");
  await detail.getByLabel("Group 2").fill("05");
  await expect(status(page, 0, 0)).toHaveAccessibleName("Passes: found “2024-05” at 3, as asked");
  await detail.getByLabel("Group 2").fill("06");
  await expect(status(page, 0, 0)).toHaveAccessibleName("Fails: group 2 is \"05\", not \"06\"");

  // A group the pattern doesn't have took no part; the open editor follows the pattern's groups.
  await fill(page, "pattern", "(\\d{4})-(\\d\\d)");
  await expect(status(page, 0, 0)).toHaveAccessibleName(
    "Fails: group 2 is \"05\", not \"06\"; group “year” took no part, not \"2024\"",
  );
  await expect(detail.getByLabel("Group 1")).toBeVisible();
  await expect(detail.getByLabel("Group “year”")).toHaveCount(0);
});

test("a replacement expectation asks for Replace, then compares the replaced string", async ({ page }) => {
  await fill(page, "pattern", "o+");
  await add(page, 0, "foo");
  const detail = await openDetail(page, 0);
  const replaced = detail.getByLabel("Replaced");
  await expect(replaced).toHaveAttribute("placeholder", "the string with the replacement made (Replace on)");
  await replaced.fill("f0");
  await expect(status(page, 0, 0)).toHaveAccessibleName("Fails: turn Replace on to check the replacement");

  await page.locator("#replace-toggle").click();
  await fill(page, "replace", "0");
  await expect(status(page, 0, 0)).toHaveAccessibleName("Passes: found “oo” at 1, as asked");
  await fill(page, "replace", "<$&>");
  await expect(status(page, 0, 0)).toHaveAccessibleName("Fails: replacing gives \"f<oo>\", not \"f0\"");
});

test("an empty pattern leaves every row idle and the counter empty", async ({ page }) => {
  await add(page, 0, "a");
  await add(page, 1, "b");
  await expect(counter(page)).toHaveText(/^\d\/2$/);
  await fill(page, "pattern", "");
  for (const [index, row] of [[0, 0], [1, 0]] as const) {
    await expect(status(page, index, row)).toHaveText("·");
    await expect(status(page, index, row)).toHaveAccessibleName("The pattern can’t run right now");
  }
  await expect(counter(page)).toBeHidden();
});

test("the strings and their details survive a reload, with every editor closed", async ({ page }) => {
  await fill(page, "pattern", "fo+");
  await add(page, 0, "foo");
  const detail = await openDetail(page, 0);
  await detail.getByLabel("Matches exactly").fill("foo");
  await add(page, 1, "bar");
  await expect(counter(page)).toHaveText("2/2");
  await expect
    .poll(() => page.evaluate(() => JSON.parse(localStorage.getItem("quilvex:v1") ?? "{}").tests))
    .toEqual({ match: ["foo"], noMatch: ["bar"], details: [{ found: "foo" }] });

  await page.reload();
  await page.locator("#tab-tests").click();
  await expect(rows(page, 0).locator(".test-string")).toHaveValue("foo");
  await expect(rows(page, 1).locator(".test-string")).toHaveValue("bar");
  await expect(section(page, 0).locator(".test-detail")).toHaveCount(0);
  await expect(rows(page, 0).locator(".test-more")).toHaveClass(/has-detail/);
  await expect(status(page, 0, 0)).toHaveAccessibleName("Passes: found “foo” at 0, as asked");
  await expect(counter(page)).toHaveText("2/2");
});

test("no serious accessibility faults in the Tests tab, in either theme", async ({ page }) => {
  await fill(page, "pattern", "(a)b");
  await add(page, 0, "ab");
  await add(page, 0, "x");
  await add(page, 1, "ab");
  await openDetail(page, 0);
  for (const theme of ["light", "dark"]) {
    await page.evaluate((t) => document.documentElement.setAttribute("data-theme", t), theme);
    const results = await new AxeBuilder({ page }).include("#panel-tests").include("#tab-tests").analyze();
    const serious = results.violations.filter((v) => v.impact === "serious" || v.impact === "critical");
    expect(serious.map((v) => `${theme}: ${v.id}: ${v.nodes.map((n) => n.target).join(", ")}`)).toEqual([]);
  }
});
