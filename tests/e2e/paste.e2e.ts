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
