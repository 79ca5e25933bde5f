// The Matches tab, stepping from match to match and the marks in the text, in
// Chromium against quilvex-serve.
import AxeBuilder from "@axe-core/playwright";
import { expect, type Page, test } from "@playwright/test";
import { fill } from "./editors";

const status = (page: Page) => page.locator("#status");
const panel = (page: Page) => page.locator("#matches-panel");
const position = (page: Page) => page.locator("#match-pos");
const current = (page: Page) => page.locator("#text-editor .m-current");

/** Sets the pattern and the text and waits for the run to be shown. */
async function runOn(page: Page, pattern: string, text: string, count: RegExp) {
  await fill(page, "text", text);
  await fill(page, "pattern", pattern);
  await expect(status(page)).toHaveText(count);
}

/** What the text editor has selected, as the user sees it. */
const selected = (page: Page) => page.evaluate(() => window.getSelection()?.toString() ?? "");

test.beforeEach(async ({ page, context }) => {
  await context.grantPermissions(["clipboard-read", "clipboard-write"]);
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.goto("/");
  await expect(status(page)).toContainText("ms");
});

test("a Details row lists the match with its groups, and a click selects it in the text", async ({ page }) => {
  await runOn(page, "(?<first>b)a(r|z)", "foo\nbar\nbaz\n", /^2 matches/);
  await expect(page.locator("#tab-matches .tab-count")).toHaveText("2");
  await page.locator("#tab-matches").click();

  const items = panel(page).locator(".mv-item");
  await expect(items).toHaveCount(2);
  await expect(items.nth(1).locator(".mv-head")).toHaveText("#28–11");
  await expect(items.nth(1).locator(".mv-text")).toHaveText("baz");
  await expect(items.nth(1).locator(".mv-group")).toHaveText(["firstb", "2z"]);
  await expect(items.nth(1).locator(".mv-label")).toHaveClass(["mv-label g g1", "mv-label g g2"]);

  await items.nth(1).click();
  await expect(page.locator("#text-editor .cm-content")).toBeFocused();
  await expect(current(page)).toHaveText("baz");
  expect(await selected(page)).toBe("baz");
  await expect(position(page)).toHaveText("2 of 2");

  // The mark goes with the next edit of the text.
  await page.keyboard.press("End");
  await page.keyboard.type("!");
  await expect(current(page)).toHaveCount(0);
});

test("Ctrl+G and F3 walk the matches, with and without Shift, and mark a step that starts over", async ({ page }) => {
  await runOn(page, "o+", "foo\nbar\nfooo\n", /^2 matches/);
  await expect(position(page)).toHaveText("");
  await expect(position(page)).toHaveClass(/idle/);
  // From the caret at the text's start.
  await page.locator("#text-editor .cm-content").click({ position: { x: 2, y: 2 } });
  await page.keyboard.press("ControlOrMeta+Home");

  await page.keyboard.press("Control+G");
  await expect(position(page)).toHaveText("1 of 2");
  await expect(position(page)).not.toHaveClass(/idle/);
  await expect(current(page)).toHaveText("oo");
  await page.keyboard.press("F3");
  await expect(position(page)).toHaveText("2 of 2");
  await expect(current(page)).toHaveText("ooo");

  const started = Date.now();
  await page.keyboard.press("Control+G");
  await expect(position(page)).toHaveText("1 of 2 ↺");
  await expect(position(page)).toHaveAttribute("title", "Started over from the other end");
  await expect(current(page)).toHaveText("oo");
  await expect(position(page)).toHaveText("1 of 2", { timeout: 3_000 });
  expect(Date.now() - started).toBeGreaterThanOrEqual(1_400);
  await expect(position(page)).not.toHaveAttribute("title");

  await page.keyboard.press("Shift+F3");
  await expect(position(page)).toHaveText("2 of 2 ↺");
  await page.keyboard.press("Control+Shift+G");
  await expect(position(page)).toHaveText("1 of 2");
  expect(await selected(page)).toBe("oo");

  // The buttons do the same.
  await page.locator("#match-next").click();
  await expect(position(page)).toHaveText("2 of 2");
  await page.locator("#match-prev").click();
  await expect(position(page)).toHaveText("1 of 2");
  await expect(page.locator("#match-next")).toHaveAttribute("title", "Next match (Ctrl+G)");

  // A new run forgets the current match.
  await fill(page, "pattern", "o");
  await expect(status(page)).toHaveText(/^5 matches/);
  await expect(position(page)).toHaveText("");
  await expect(current(page)).toHaveCount(0);
  await fill(page, "pattern", "x");
  await expect(status(page)).toHaveText(/^0 matches/);
  await expect(page.locator("#match-next")).toBeDisabled();
  await expect(page.locator("#tab-matches .tab-count")).toBeHidden();
});

test("Enter in the pattern steps through the matches, and breaks the line only in a multi-line pattern", async ({ page }) => {
  await runOn(page, "o+", "foo\nbar\nfooo\n", /^2 matches/);
  const pattern = page.locator("#pattern-editor .cm-content");
  await pattern.click();
  await page.keyboard.press("Enter");
  await expect(position(page)).toHaveText("1 of 2");
  await page.keyboard.press("Control+Enter");
  await expect(position(page)).toHaveText("2 of 2");
  await page.keyboard.press("Shift+Enter");
  await expect(position(page)).toHaveText("1 of 2");
  await expect(pattern).toBeFocused();
  await expect(pattern).toHaveText("o+");

  await fill(page, "pattern", "(?x)o+");
  await page.keyboard.press("End");
  await page.keyboard.press("Enter");
  await expect(pattern.locator(".cm-line")).toHaveCount(2);
});

test("the views list what they should, and Copy copies every match in the view’s form", async ({ page }) => {
  await runOn(page, "(\\w)=(\\d)?", "a=1\tb=\nc=2\n\n\n\nd=3\n", /^4 matches/);
  await page.locator("#tab-matches").click();
  // By place, not name: the name becomes “Copied” for a while.
  const copy = panel(page).locator(".mv-bar .mv-button").nth(1);
  await expect(copy).toHaveAccessibleName("Copy");
  const clipboard = () => page.evaluate(() => navigator.clipboard.readText());
  const choose = (label: string) => panel(page).getByRole("radio", { name: label }).check();

  await expect(panel(page).locator(".mv-item")).toHaveCount(4);
  await copy.click();
  await expect(copy).toHaveText("Copied");
  expect(await clipboard()).toBe("a=1\n  1: a\n  2: 1\nb=\n  1: b\nc=2\n  1: c\n  2: 2\nd=3\n  1: d\n  2: 3");
  await expect(copy).toHaveText("Copy", { timeout: 3_000 });

  await choose("Lines");
  await expect(panel(page).locator(".mv-list > li")).toHaveText(["1a=1\tb=", "2c=2", "⋯", "6d=3"]);
  await expect(panel(page).locator(".mv-line").first().locator(".m")).toHaveClass(["m m-a", "m m-b"]);
  await copy.click();
  await expect.poll(clipboard).toBe("a=1\tb=\nc=2\nd=3");
  // A line row stands for its first match.
  await panel(page).locator(".mv-line").nth(2).click();
  await expect(current(page)).toHaveText("d=3");

  await choose("Only matches");
  await expect(panel(page).locator(".mv-row .mv-text")).toHaveText(["a=1", "b=", "c=2", "d=3"]);
  await copy.click();
  await expect.poll(clipboard).toBe("a=1\nb=\nc=2\nd=3");

  await choose("Groups");
  await expect(panel(page).locator(".mv-thead [role=columnheader]")).toHaveText(["#", "Match", "1", "2"]);
  await expect(panel(page).locator(".mv-tbody [role=row]").nth(1).locator("[role=cell]")).toHaveText(["2", "b=", "b", "–"]);
  await copy.click();
  await expect.poll(clipboard).toBe("Match\t1\t2\na=1\ta\t1\nb=\tb\t\nc=2\tc\t2\nd=3\td\t3");

  // Without groups the Groups view can't be chosen; the stored choice shows, and copies, Details.
  await fill(page, "pattern", "\\w=");
  await expect(status(page)).toHaveText(/^4 matches/);
  await expect(panel(page).getByRole("radio", { name: "Groups" })).toBeDisabled();
  await expect(panel(page).getByRole("radio", { name: "Details" })).toBeChecked();
  await copy.click();
  await expect.poll(clipboard).toBe("a=\nb=\nc=\nd=");
  await fill(page, "pattern", "(\\w)=");
  await expect(panel(page).getByRole("radio", { name: "Groups" })).toBeChecked();

  // No matches: an empty list, the note, and nothing to copy.
  await fill(page, "pattern", "zzz");
  await expect(status(page)).toHaveText(/^0 matches/);
  await expect(panel(page).locator(".mv-note")).toHaveText("No matches.");
  await expect(copy).toBeDisabled();
  await expect(panel(page).getByRole("button", { name: "Collect…" })).toBeDisabled();
});

test("a run of 20,000 matches and more draws only the rows on screen", async ({ page }) => {
  await runOn(page, "\\d", "0123456789".repeat(2_100), /^20000\+ matches/);
  await expect(page.locator("#tab-matches .tab-count")).toHaveText("20000+");
  await page.locator("#tab-matches").click();
  await expect(panel(page).locator(".mv-note")).toHaveText("Showing the first 500 of 20000+ matches.");
  const drawn = await panel(page).locator(".mv-item").count();
  expect(drawn).toBeGreaterThan(5);
  expect(drawn).toBeLessThan(60);
  // The last listed row is reached by scrolling, and the keyboard gets there too.
  await panel(page).locator(".mv-item").first().focus();
  await page.keyboard.press("End");
  await expect(panel(page).locator(".mv-item:focus .mv-head")).toHaveText("#500499–500");
  await page.keyboard.press("Enter");
  await expect(position(page)).toHaveText("500 of 20000");
});

test("marks in the text: alternating matches, empty matches as points, groups underlined by number", async ({ page }) => {
  await runOn(page, "a*", "baa", /^3 matches/);
  await expect(page.locator("#text-editor .m")).toHaveText(["aa"]);
  await expect(page.locator("#text-editor .m-empty")).toHaveCount(2);

  await runOn(page, "(a)(b)(c)(d)(e)(f)(g)", "abcdefg abcdefg", /^2 matches/);
  await expect(page.locator("#text-editor .m")).toHaveClass(["m m-a", "m m-b"]);
  const styles = await page
    .locator("#text-editor .m-a .g")
    .evaluateAll((marks) => marks.map((mark) => [mark.className, getComputedStyle(mark).textDecorationStyle]));
  expect(styles).toEqual([
    ["g g1", "solid"],
    ["g g2", "dashed"],
    ["g g3", "dotted"],
    ["g g4", "double"],
    ["g g5", "wavy"],
    ["g g6", "solid"],
    ["g g1", "solid"],
  ]);
});

test("no serious accessibility faults in the Matches tab and the navigation, in either theme", async ({ page }) => {
  await runOn(page, "(?<word>b)a(r|z)?", "foo\nbar\nbaz\nba\n", /^3 matches/);
  await page.locator("#tab-matches").click();
  await page.keyboard.press("F3");
  for (const view of ["Details", "Lines", "Only matches", "Groups"]) {
    await panel(page).getByRole("radio", { name: view }).check();
    for (const theme of ["light", "dark"]) {
      await page.evaluate((t) => document.documentElement.setAttribute("data-theme", t), theme);
      const results = await new AxeBuilder({ page }).include("#panel-matches").include("#status-bar").analyze();
      const serious = results.violations.filter((v) => v.impact === "serious" || v.impact === "critical");
      expect(serious.map((v) => `${view}, ${theme}: ${v.id}: ${v.nodes.map((n) => n.target).join(", ")}`)).toEqual([]);
    }
  }
});
