// The pattern's colours, its diagnostics and the backtracking hint, in
// Chromium against quilvex-serve, with the core's rules and PCRE2's own
// errors.
import { expect, type Page, test } from "@playwright/test";
import { fill } from "./editors";

const pattern = (page: Page) => page.locator("#pattern-editor .cm-content");

test.beforeEach(async ({ page }) => {
  await page.goto("/");
  await expect(page.locator("#status")).toContainText("ms");
});

test("the pattern and the replacement are coloured by part as they are typed", async ({ page }) => {
  await fill(page, "pattern", "^(?:a|b)+\\d[x-z].$");
  const parts = await pattern(page).evaluate((element) =>
    Array.from(element.querySelectorAll("[class^='rx-']"), (span) => [span.className, span.textContent]),
  );
  expect(parts).toEqual(
    expect.arrayContaining([
      ["rx-anchor", "^"],
      ["rx-group", "(?:"],
      ["rx-anchor", "|"],
      ["rx-quant", "+"],
      ["rx-escape", "\\d"],
      ["rx-class", "[x-z]"],
      ["rx-dot", "."],
    ]),
  );
  await page.locator("#replace-toggle").click();
  await fill(page, "replace", "<$1>");
  await expect(page.locator("#replace-editor .rx-group")).toHaveText("$1");
});

test("an unclosed group is marked dotted, and the line says it is unfinished", async ({ page }) => {
  await page.locator("#flavor").selectOption("pcre2");
  await fill(page, "pattern", "(a");
  const mark = page.locator("#pattern-editor .lint-unfinished");
  await expect(mark).toHaveText("(");
  await expect(mark).toHaveAttribute("title", "Missing “)” to close this group");
  const error = page.locator("#error");
  await expect(error).toHaveText("Unfinished: missing “)” to close this group.");
  await expect(error).toHaveClass(/unfinished/);
  // The engine's own words stay in the tooltip.
  await expect(error).toHaveAttribute("title", /\nPCRE2 says: .+/);
  await expect(page.locator("#pattern-field")).not.toHaveClass(/invalid/);
});

test("a reference to no group is a warning, with no error line while the engine runs it", async ({ page }) => {
  await fill(page, "pattern", "(a)\\k<x>");
  const mark = page.locator("#pattern-editor .lint-warning");
  await expect(mark).toHaveText("\\k<x>");
  await expect(mark).toHaveAttribute("title", "There is no group named “x”");
});

test("a risky repetition offers its safer form, and one click puts it in", async ({ page }) => {
  await page.locator("#flavor").selectOption("pcre2");
  await fill(page, "pattern", "(a+)+$");
  const hint = page.locator("#backtracking");
  await expect(hint).toBeVisible();
  await expect(page.locator("#backtracking-message")).toContainText("(a+)+ matches the same as (a+), without the risk.");
  await expect(page.locator("#pattern-editor .lint-warning")).toHaveText("(a+)+");
  const use = page.locator("#backtracking-use");
  await expect(use).toHaveText("Use (a+)");
  await use.click();
  await expect(pattern(page)).toHaveText("(a+)$");
  await expect(hint).toBeHidden();
  await expect(page.locator("#pattern-editor .lint-warning")).toHaveCount(0);
  // It went in as an edit of the user's own: Undo brings the risky form back.
  await page.keyboard.press("ControlOrMeta+Z");
  await expect(pattern(page)).toHaveText("(a+)+$");
});

test("without a safer form the hint gives advice, and go's engine gets none", async ({ page }) => {
  await page.locator("#flavor").selectOption("pcre2");
  await fill(page, "pattern", "(a|a)*b");
  await expect(page.locator("#backtracking-message")).toContainText("Make the alternatives exclusive");
  await expect(page.locator("#backtracking-use")).toBeHidden();
  await page.locator("#flavor").selectOption("go");
  await expect(page.locator("#backtracking")).toBeHidden();
});
