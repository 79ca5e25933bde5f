// The engines that run in the system's interpreters (Ruby's Onigmo) as a new
// user meets them: each finds and replaces around "é" and an emoji (two
// UTF-16 units) by its own replacement rules, a syntax error reads as the
// interpreter words it, and the title names the version that runs.
import { execFileSync } from "node:child_process";
import { expect, type Page, test } from "@playwright/test";

const text = "café 😀 naïve é";

async function fill(page: Page, editor: "pattern" | "text" | "replace", value: string) {
  await page.locator(`#${editor}-editor .cm-content`).fill(value);
}

test.beforeEach(async ({ page }) => {
  await page.goto("/");
  await expect(page.locator("#status")).toContainText("ms");
});

const cases = [{ engine: "Ruby", pattern: "(?<c>é)|😀", replacement: "[\\k<c>\\0]" }];

for (const c of cases) {
  test(`${c.engine} finds and replaces around é and an emoji`, async ({ page }) => {
    await page.locator("#flavor").selectOption({ label: c.engine });
    await fill(page, "text", text);
    await fill(page, "pattern", c.pattern);
    await expect(page.locator("#status")).toHaveText(/^3 matches · /, { timeout: 20_000 });
    await expect(page.locator("#text-editor .m")).toHaveText(["é", "😀", "é"]);

    await page.locator("#replace-toggle").click();
    await fill(page, "replace", c.replacement);
    await expect(page.locator("#result-editor .cm-content")).toHaveText("caf[éé] [😀] naïve [éé]");
    await expect(page.locator("#result-editor .r")).toHaveText(["[éé]", "[😀]", "[éé]"]);
  });
}

test("Ruby's syntax error shows the pattern with its options in Ruby's order", async ({ page }) => {
  await page.locator("#flavor").selectOption({ label: "Ruby" });
  for (const flag of ["x", "i", "m"]) {
    const button = page.locator(`#flags button[data-flag="${flag}"]`);
    await button.click();
    await expect(button).toHaveAttribute("aria-pressed", "true");
  }
  await fill(page, "pattern", "(a");
  await expect(page.locator("#error")).toHaveText("End pattern with unmatched parenthesis: /(a/mix", { timeout: 20_000 });
});

test("the Ruby title names the version that runs", async ({ page }) => {
  const ruby = execFileSync("/usr/bin/ruby", ["--disable-gems", "-e", "print RUBY_VERSION"]).toString();
  await expect(page.locator('#flavor option[value="ruby"]')).toHaveAttribute(
    "title",
    new RegExp(`^Ruby’s Regexp \\(Onigmo, Ruby ${ruby.replace(/\./g, "\\.")}\\)`),
  );
});
