// The pattern history — recording, stepping with Alt+Up and Alt+Down, and its
// menu — in Chromium against quilvex-serve.
import { expect, type Page, test } from "@playwright/test";
import { fill } from "./editors";

interface Stored {
  flavor?: string;
  pattern: string;
  flags: string;
  replacement?: string;
  matches?: number;
  at: number;
}

const pattern = (page: Page) => page.locator("#pattern-editor .cm-content");
const button = (page: Page) => page.locator("#history-button");
const menu = (page: Page) => page.getByRole("dialog", { name: "Pattern history" });
const items = (page: Page) => menu(page).locator(".history-pattern");
const stored = (page: Page): Promise<Stored[]> =>
  page.evaluate(() => JSON.parse(localStorage.getItem("quilvex:history") ?? "[]"));
const withPattern = async (page: Page, wanted: string) => (await stored(page)).filter((e) => e.pattern === wanted);

/** Starts the page with this history stored. */
async function startWith(page: Page, history: Omit<Stored, "at">[]) {
  const at = Date.now() - 3 * 3_600_000;
  await page.evaluate(
    (entries) => localStorage.setItem("quilvex:history", JSON.stringify(entries)),
    history.map((entry) => ({ ...entry, at })),
  );
  await page.reload();
  await expect(page.locator("#status")).toContainText("ms");
}

test.beforeEach(async ({ page }) => {
  await page.goto("/");
  await expect(page.locator("#status")).toContainText("ms");
});

test("a pattern typed and left for 2 s is recorded once; coming back to it refreshes the entry", async ({ page }) => {
  // Taken before the edit, so the record's own time is at least 2 s after it.
  const beforeTyping = Date.now();
  await fill(page, "pattern", "ba[rz]");
  await expect.poll(() => withPattern(page, "ba[rz]"), { timeout: 6_000 }).toHaveLength(1);
  const [first] = await withPattern(page, "ba[rz]");
  expect(first).toMatchObject({ flags: "g", matches: 2 });
  expect(first!.at - beforeTyping).toBeGreaterThanOrEqual(2_000);
  // Replacing the whole first-start pattern recorded that one at once.
  expect((await stored(page)).map((e) => e.pattern)).toEqual(["ba[rz]", "fo{2,}"]);

  // An edit that comes back to the same pattern only refreshes its time.
  await page.keyboard.type("x");
  await page.keyboard.press("Backspace");
  await expect.poll(async () => (await withPattern(page, "ba[rz]"))[0]?.at, { timeout: 6_000 }).toBeGreaterThan(first!.at);
  expect((await stored(page)).map((e) => e.pattern)).toEqual(["ba[rz]", "fo{2,}"]);

  await button(page).click();
  await expect(menu(page)).toBeVisible();
  await expect(items(page)).toHaveText(["/ba[rz]/g", "/fo{2,}/g"]);
  await expect(menu(page).locator(".history-meta").first()).toHaveText("2 matches · just now");
});

test("a pattern that doesn't compile is not recorded", async ({ page }) => {
  await fill(page, "pattern", "(ba");
  await page.waitForTimeout(2_600);
  expect((await stored(page)).map((e) => e.pattern)).toEqual(["fo{2,}"]);
  await button(page).click();
  await expect(items(page)).toHaveText(["/fo{2,}/g"]);
});

test("Alt+Up records the current pattern and loads older ones; Alt+Down comes back", async ({ page }) => {
  await startWith(page, [
    { pattern: "ba.", flags: "gi" },
    { flavor: "pcre2", pattern: "(?<w>o)\\k<w>", flags: "g", replacement: "[$1]" },
  ]);
  await pattern(page).click();
  await page.keyboard.press("Alt+ArrowUp");
  await expect(pattern(page)).toHaveText("ba.");
  await expect(page.locator('#flags button[data-flag="i"]')).toHaveAttribute("aria-pressed", "true");
  expect((await stored(page)).map((e) => e.pattern)).toEqual(["fo{2,}", "ba.", "(?<w>o)\\k<w>"]);

  await page.keyboard.press("Alt+ArrowUp");
  await expect(pattern(page)).toHaveText("(?<w>o)\\k<w>");
  await expect(page.locator("#flavor")).toHaveValue("pcre2");
  await expect(page.locator("#replace-editor .cm-content")).toHaveText("[$1]");
  await expect(page.locator("#result-count")).toHaveText("2 replacements");

  await page.keyboard.press("Alt+ArrowDown");
  await page.keyboard.press("Alt+ArrowDown");
  await expect(pattern(page)).toHaveText("fo{2,}");
  await expect(page.locator("#flavor")).toHaveValue("javascript");
  await expect(page.locator("#replace-row")).toBeHidden();
  await expect(page.locator("#status")).toContainText("2 matches");
  // Stepping moved nothing in the list.
  await page.waitForTimeout(2_300);
  expect((await stored(page)).map((e) => e.pattern)).toEqual(["fo{2,}", "ba.", "(?<w>o)\\k<w>"]);
});

test("the menu searches, picks with the mouse or Enter, removes, clears and closes", async ({ page }) => {
  await startWith(page, [
    { pattern: "ba.", flags: "gi", matches: 1 },
    { flavor: "pcre2", pattern: "o++", flags: "g", replacement: "" },
  ]);
  await expect(button(page)).toHaveAttribute("title", "Patterns you tried (Alt+↑ and Alt+↓ in the pattern step through them)");
  await button(page).click();
  await expect(menu(page).getByPlaceholder("Search history")).toBeFocused();
  await expect(items(page)).toHaveText(["/fo{2,}/g", "/ba./gi", "/o++/g"]);
  await expect(menu(page).locator(".history-replacement")).toHaveText(["→ (empty)"]);
  await expect(menu(page).locator(".history-meta").nth(1)).toHaveText("1 match · 3 h ago");
  await expect(menu(page)).toContainText("In the pattern field, Alt+↑ and Alt+↓ step through these too.");

  await page.keyboard.type("O+ g");
  await expect(items(page)).toHaveText(["/o++/g"]);
  await page.keyboard.press("Enter");
  await expect(menu(page)).toBeHidden();
  await expect(pattern(page)).toBeFocused();
  await expect(pattern(page)).toHaveText("o++");
  await expect(page.locator("#flavor")).toHaveValue("pcre2");
  await expect(page.locator("#replace-toggle")).toHaveAttribute("aria-pressed", "true");

  // Escape returns to the button; a click outside closes.
  await button(page).click();
  await page.keyboard.type("zzz");
  await expect(menu(page).locator(".history-empty")).toHaveText("Nothing matches.");
  await page.keyboard.press("Escape");
  await expect(menu(page)).toBeHidden();
  await expect(button(page)).toBeFocused();
  await button(page).click();
  await page.locator("#status-bar").click();
  await expect(menu(page)).toBeHidden();

  // Down and Up walk the items; Up from the first returns to the search field.
  await button(page).click();
  await page.keyboard.press("ArrowDown");
  await page.keyboard.press("ArrowDown");
  await expect(menu(page).locator(".history-pick").nth(1)).toBeFocused();
  await page.keyboard.press("ArrowUp");
  await page.keyboard.press("ArrowUp");
  await expect(menu(page).getByPlaceholder("Search history")).toBeFocused();

  await menu(page).getByRole("button", { name: "Remove /ba./ from the history" }).click();
  await expect(items(page)).toHaveText(["/o++/g", "/fo{2,}/g"]);
  await menu(page).locator(".history-pick").nth(1).click();
  await expect(pattern(page)).toHaveText("fo{2,}");
  await expect(page.locator("#flavor")).toHaveValue("javascript");

  await button(page).click();
  const clear = menu(page).getByRole("button", { name: "Clear all" });
  await expect(clear).toHaveAttribute("title", "Remove every pattern from the history");
  await clear.click();
  await expect(menu(page).locator(".history-empty")).toHaveText("Patterns you try show up here.");
  await expect(clear).toBeDisabled();
  expect(await stored(page)).toEqual([]);
});

test("a PCRE2 pattern is recorded once its worker says it compiles, and a broken one is not", async ({ page }) => {
  await page.locator("#flavor").selectOption({ label: "PCRE2" });
  await fill(page, "pattern", "a(?<n");
  await fill(page, "pattern", "fo++");
  await expect
    .poll(async () => (await stored(page)).find((e) => e.pattern === "fo++"), { timeout: 20_000 })
    .toMatchObject({ flavor: "pcre2", flags: "g", matches: 2 });
  expect((await stored(page)).some((e) => e.pattern === "a(?<n")).toBe(false);
});
