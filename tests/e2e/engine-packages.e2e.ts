// The engines that run in a runtime of their own (CPython, the JVM, Mono) as a
// new user meets them: the first run waits for the runtime to start, then each
// finds and replaces around "é" and an emoji (two UTF-16 units) by its own
// replacement rules.
import { execFileSync } from "node:child_process";
import { expect, test } from "@playwright/test";
import { fill } from "./editors";
import { expectUnfinishedGroup } from "./error-line";

const text = "café 😀 naïve é";

test.beforeEach(async ({ page }) => {
  await page.goto("/");
  await expect(page.locator("#status")).toContainText("ms");
});

const cases = [
  { engine: "Python", pattern: "(?P<c>é)|😀", replacement: "[\\g<0>]" },
  { engine: "Java", pattern: "(?<c>é)|😀", replacement: "[$0]" },
  { engine: ".NET", pattern: "(?<c>é)|😀", replacement: "[$&]" },
];

for (const c of cases) {
  test(`${c.engine} finds ${c.pattern} and replaces it`, async ({ page }) => {
    await page.locator("#flavor").selectOption({ label: c.engine });
    await fill(page, "text", text);
    await fill(page, "pattern", c.pattern);
    await expect(page.locator("#status")).toHaveText(/^3 matches · /, { timeout: 20_000 });
    await expect(page.locator("#text-editor .m")).toHaveText(["é", "😀", "é"]);

    await page.locator("#replace-toggle").click();
    await fill(page, "replace", c.replacement);
    await expect(page.locator("#result-editor .cm-content")).toHaveText("caf[é] [😀] naïve [é]");
    await expect(page.locator("#result-editor .r")).toHaveText(["[é]", "[😀]", "[é]"]);
  });
}

test("a Python syntax error shows re's message, first letter upper-cased", async ({ page }) => {
  await page.locator("#flavor").selectOption({ label: "Python" });
  await fill(page, "pattern", "(a");
  await expectUnfinishedGroup(page, "Python", "Missing ), unterminated subpattern at position 0");
});

// The page writes the worker's report into the titles: the major and minor
// release of the interpreter and of Mono that run here, in the titles' form.
test("the Python and .NET titles name the releases that run", async ({ page }) => {
  const python = execFileSync("/usr/bin/python3", [
    "-I",
    "-S",
    "-c",
    "import sys; print('%d.%d' % sys.version_info[:2])",
  ])
    .toString()
    .trim();
  const mono = /version (\d+\.\d+)\./.exec(execFileSync("/usr/bin/mono", ["--version"]).toString())?.[1];
  expect(mono).toBeTruthy();
  await expect(page.locator('#flavor option[value="python"]')).toHaveAttribute(
    "title",
    `Python’s re module, as in Python ${python}`,
  );
  await expect(page.locator('#flavor option[value="dotnet"]')).toHaveAttribute(
    "title",
    new RegExp(`\\(Mono ${mono!.replace(".", "\\.")}’s\\)$`),
  );
});
