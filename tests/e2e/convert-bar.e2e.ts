// The convert bar in Chromium against quilvex-serve: a flavor switch offers
// the pattern converted from the flavor it was written in, applies it when the
// setting says so, and checks the result in both real engines.
import AxeBuilder from "@axe-core/playwright";
import { expect, type Page, test } from "@playwright/test";
import { editorText } from "./editors";

const bar = (page: Page) => page.locator("#convert-bar");
// Python and .NET run in helper processes that a fresh worker starts on first use: slow on a loaded machine.
const engineLoad = { timeout: 30_000 };
test.setTimeout(90_000);

/** A page with the settings given and a PCRE2 workspace whose pattern finds the two years in its text. */
async function start(page: Page, settings: Record<string, string> = {}, flavor = "pcre2", pattern = "(?<y>\\d{4})") {
  await page.addInitScript(
    ({ stored, workspace }) => {
      if (sessionStorage.getItem("convert-bar-started")) return;
      sessionStorage.setItem("convert-bar-started", "1");
      localStorage.setItem("quilvex:settings", JSON.stringify(stored));
      localStorage.setItem("quilvex:v1", JSON.stringify(workspace));
    },
    { stored: settings, workspace: { flavor, pattern, flags: "g", text: "Born 1984, moved 2001." } },
  );
  await page.goto("/");
  await expect(page.locator("#status")).toContainText("ms");
}

test("switching PCRE2 to Python offers the Python spelling, and Convert puts it in as one undoable edit", async ({ page }) => {
  await start(page);
  await expect(page.locator("#status")).toContainText("2 matches");
  await page.locator("#flavor").selectOption("python");

  await expect(bar(page)).toBeVisible();
  await expect(page.locator("#convert-title")).toHaveText("Written for PCRE2? In Python it would be:");
  await expect(page.locator("#convert-pattern")).toContainText("(?P<y>\\d{4})");
  await expect(page.locator("#convert-check")).toHaveText("Same matches in both engines", engineLoad);
  // The pattern stays as written until the user converts it.
  expect(await editorText(page, "pattern")).toBe("(?<y>\\d{4})");

  await page.locator("#convert-apply").click();
  await expect(bar(page)).toBeHidden();
  expect(await editorText(page, "pattern")).toBe("(?P<y>\\d{4})");
  await expect(page.locator("#status")).toContainText("2 matches", engineLoad);

  await page.keyboard.press("Control+z");
  expect(await editorText(page, "pattern")).toBe("(?<y>\\d{4})");
});

test("“Keep as is” leaves the pattern, and a later switch still converts from the flavor it was written in", async ({ page }) => {
  await start(page);
  await page.locator("#flavor").selectOption("python");
  await expect(bar(page)).toBeVisible();
  await page.locator("#convert-keep").click();
  await expect(bar(page)).toBeHidden();

  // Still written for PCRE2, not for Python: .NET's \d differs from PCRE2's, so there is a note.
  await page.locator("#flavor").selectOption("dotnet");
  await expect(bar(page)).toBeVisible();
  await expect(page.locator("#convert-title")).toHaveText(/^(Written for PCRE2\? In \.NET|It reads the same in \.NET)/);
});

test("with “convert” the switch converts at once and the check line proves it", async ({ page }) => {
  await start(page, { flavorSwitch: "convert" });
  await expect(page.locator("#status")).toContainText("2 matches");
  await page.locator("#flavor").selectOption("python");

  await expect.poll(() => editorText(page, "pattern")).toBe("(?P<y>\\d{4})");
  await expect(page.locator("#convert-title")).toHaveText(/^Converted to Python/);
  await expect(page.locator("#convert-apply")).toBeHidden();
  await expect(page.locator("#convert-check")).toHaveText("Same matches in both engines", engineLoad);
  await expect(page.locator("#status")).toContainText("2 matches", engineLoad);
});

test("with “keep” a switch shows nothing", async ({ page }) => {
  await start(page, { flavorSwitch: "keep" });
  await page.locator("#flavor").selectOption("python");
  // Python's re answers: it refuses the PCRE2 spelling, which stays as written.
  await expect(page.locator("#error")).toBeVisible(engineLoad);
  await expect(bar(page)).toBeHidden();
  expect(await editorText(page, "pattern")).toBe("(?<y>\\d{4})");
});

test("a conversion with notes looks for an example and can add it to the text", async ({ page }) => {
  // JavaScript's \d is ASCII only; .NET's takes every script's digits.
  await start(page, {}, "javascript", "\\d+");
  await page.locator("#flavor").selectOption("dotnet");

  await expect(page.locator("#convert-title")).toHaveText("It reads the same in .NET, with these differences:");
  await expect(page.locator("#convert-notes .note-differs")).toContainText("\\d, \\w and \\s match only ASCII in JavaScript");
  const example = page.locator("#convert-notes .note-example");
  await expect(example).toContainText("For example, on", engineLoad);
  await example.getByRole("button", { name: "Add to the text" }).click();
  await expect(example.getByRole("button", { name: "Added" })).toBeDisabled();
  await expect.poll(() => editorText(page, "text")).toMatch(/\n.*[٣７²]/);

  const results = await new AxeBuilder({ page }).include("#convert-bar").analyze();
  expect(results.violations.filter((v) => v.impact === "serious" || v.impact === "critical")).toEqual([]);
});

test("typing in the pattern hides the bar", async ({ page }) => {
  await start(page);
  await page.locator("#flavor").selectOption("python");
  await expect(bar(page)).toBeVisible();
  await page.locator("#pattern-editor .cm-content").press("End");
  await page.keyboard.type("x");
  await expect(bar(page)).toBeHidden();
});
