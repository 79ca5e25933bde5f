// Line breaks pasted into the one-line pattern: each keeps its own escape,
// quotes are closed around them, and a pasted pattern that turns x on keeps
// its lines — in Chromium against quilvex-serve.
import { expect, type Page, test } from "@playwright/test";
import { fill } from "./editors";

async function paste(page: Page, value: string) {
  await page.locator("#pattern-editor .cm-content").evaluate((element, pasted) => {
    const data = new DataTransfer();
    data.setData("text/plain", pasted);
    element.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
  }, value);
}

const lines = (page: Page) =>
  page.locator("#pattern-editor .cm-content").evaluate((element) =>
    Array.from(element.querySelectorAll(".cm-line"), (line) => (line.querySelector(".cm-placeholder") ? "" : (line.textContent ?? ""))),
  );

test.beforeEach(async ({ page }) => {
  await page.goto("/");
  await expect(page.locator("#status")).toContainText("ms");
});

const cases: [string, string, string, string[]][] = [
  ["CR LF stays CR LF", "javascript", "a\r\nb", ["a\\r\\nb"]],
  ["a lone CR stays CR", "javascript", "a\rb", ["a\\rb"]],
  ["LF", "javascript", "a\nb\n", ["a\\nb\\n"]],
  ["a backslash before a break continues the line", "javascript", "a\\\r\nb", ["a\\r\\nb"]],
  ["a break inside \\Q…\\E is quoted around", "pcre2", "\\Qa\r\nb\\E", ["\\Qa\\E\\r\\n\\Qb\\E"]],
  ["a pasted pattern that turns x on keeps its lines", "pcre2", "(?x)a\r\nb", ["(?x)a", "b"]],
];

for (const [name, flavor, pasted, expected] of cases) {
  test(`pasting into the pattern: ${name}`, async ({ page }) => {
    await page.locator("#flavor").selectOption(flavor);
    await fill(page, "pattern", "");
    await paste(page, pasted);
    await expect.poll(() => lines(page)).toEqual(expected);
    if (expected.length === 1) await expect(page.locator(".toast")).toContainText("Pasted on one line: line breaks became \\n.");
  });
}

test("code pasted as the whole pattern offers the pattern in it, in its flavor, and “Use it” puts it in", async ({ page }) => {
  await page.locator("#flavor").selectOption("pcre2");
  await fill(page, "pattern", "");
  await paste(page, 're.compile(r"\\d+", re.I | re.LOCALE)');
  await expect(page.locator("#convert-title")).toHaveText("Pasted Python code. The pattern in it, in Python:");
  await expect(page.locator("#convert-pattern")).toHaveText("\\d+  (gi)");
  await expect(page.locator("#convert-notes .note-differs")).toHaveText("re.LOCALE has no flag here, so it is left out");
  await expect(page.locator("#convert-keep")).toHaveText("Keep as pasted");
  await expect(page.locator(".toast")).toHaveCount(0);

  await page.locator("#convert-apply").click();
  await expect(page.locator("#convert-bar")).toBeHidden();
  await expect(page.locator("#flavor")).toHaveValue("python");
  await expect.poll(() => lines(page)).toEqual(["\\d+"]);
  await expect(page.locator('#flags [aria-pressed="true"]')).toHaveText(["g", "i"]);
  // One undo takes the pattern back to the pasted code.
  await page.keyboard.press("Control+z");
  await expect.poll(() => lines(page)).toEqual(['re.compile(r"\\d+", re.I | re.LOCALE)']);
});

test("code with several patterns asks which one, and a choice puts that one in", async ({ page }) => {
  await page.locator("#flavor").selectOption("javascript");
  await fill(page, "pattern", "");
  await paste(page, 'Pattern p = Pattern.compile("x+");\nPattern q = Pattern.compile("y\\\\d");');
  await expect(page.locator("#convert-title")).toHaveText("Pasted Java code with 2 patterns, in Java. Which one?");
  const choices = page.locator("#convert-notes .code-choice");
  await expect(choices).toHaveText(["x+  (g)", "y\\d  (g)"]);
  await expect(choices.nth(1)).toHaveAttribute("title", "Use this pattern");
  await expect(page.locator("#convert-apply")).toBeHidden();
  await choices.nth(1).click();
  await expect(page.locator("#flavor")).toHaveValue("java");
  await expect.poll(() => lines(page)).toEqual(["y\\d"]);
});

test("pasted text that isn't code is only joined onto one line", async ({ page }) => {
  await fill(page, "pattern", "");
  await paste(page, "a\nb");
  await expect(page.locator(".toast")).toContainText("Pasted on one line");
  await expect(page.locator("#convert-bar")).toBeHidden();
});
