// The engines that run in the system's interpreters (Ruby's Onigmo, Perl, Vim) as
// a new user meets them: each finds and replaces around "é" and an emoji (two
// UTF-16 units) by its own replacement rules, a syntax error reads as the
// interpreter words it, a replacement that would run code runs nothing and
// says why, and the titles that name a version name the one that runs.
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
  { engine: "Ruby", pattern: "(?<c>é)|😀", replacement: "[\\k<c>\\0]" },
  { engine: "Perl", pattern: "(?<c>é)|😀", replacement: "[$+{c}$&]" },
  { engine: "Perl", pattern: "(é)|(😀)", replacement: "[${1}$&]" },
];

for (const c of cases) {
  test(`${c.engine} finds ${c.pattern} and replaces it with ${c.replacement}`, async ({ page }) => {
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
  await expectUnfinishedGroup(page, "Ruby", "End pattern with unmatched parenthesis: /(a/mix");
});

test("Perl's $1, $+{name} and \\u$1 replacements work", async ({ page }) => {
  await page.locator("#flavor").selectOption({ label: "Perl" });
  await fill(page, "text", "élan 😀 naïve");
  await fill(page, "pattern", "(?<w>\\w)(\\w+)");
  await expect(page.locator("#status")).toHaveText(/^2 matches · /, { timeout: 20_000 });
  await page.locator("#replace-toggle").click();
  await fill(page, "replace", "\\u$1$2/$+{w}");
  await expect(page.locator("#result-editor .cm-content")).toHaveText("Élan/é 😀 Naïve/n");
});

test("a Perl replacement that would run code runs nothing and says why", async ({ page }) => {
  await page.locator("#flavor").selectOption({ label: "Perl" });
  await fill(page, "text", text);
  await fill(page, "pattern", "é");
  await expect(page.locator("#status")).toHaveText(/^2 matches · /, { timeout: 20_000 });
  await page.locator("#replace-toggle").click();
  await fill(page, "replace", '@{[ system("id") ]}');
  await expect(page.locator("#error")).toHaveText(
    "Quilvex runs no code in a Perl replacement, so “@{[ sy” is refused: it expands $1, ${1}, $+{name}, $&, $`, $', \\1, \\u, \\l, \\U…\\E and \\L…\\E.",
    { timeout: 20_000 },
  );
});

test("Perl's syntax error is its own message without where Perl read it", async ({ page }) => {
  await page.locator("#flavor").selectOption({ label: "Perl" });
  await fill(page, "pattern", "(a");
  await expectUnfinishedGroup(page, "Perl", "Unmatched ( in regex; marked by <-- HERE in m/( <-- HERE a/");
});

test("the Perl title names the version that runs", async ({ page }) => {
  const perl = execFileSync("/usr/bin/perl", ["-e", "printf q{%vd}, $^V"]).toString();
  await expect(page.locator('#flavor option[value="perl"]')).toHaveAttribute(
    "title",
    new RegExp(`^Perl ${perl.replace(/\./g, "\\.")}’s regular expressions`),
  );
});

test("the Ruby title names the version that runs", async ({ page }) => {
  const ruby = execFileSync("/usr/bin/ruby", ["--disable-gems", "-e", "print RUBY_VERSION"]).toString();
  await expect(page.locator('#flavor option[value="ruby"]')).toHaveAttribute(
    "title",
    new RegExp(`^Ruby’s Regexp \\(Onigmo, Ruby ${ruby.replace(/\./g, "\\.")}\\)`),
  );
});

test("Vim finds \\(é\\)\\|😀 and replaces it as :s does", async ({ page }) => {
  await page.locator("#flavor").selectOption({ label: "Vim" });
  await fill(page, "text", text);
  await fill(page, "pattern", "\\(é\\)\\|😀");
  await expect(page.locator("#status")).toHaveText(/^3 matches · /, { timeout: 20_000 });
  await expect(page.locator("#text-editor .m")).toHaveText(["é", "😀", "é"]);
  await expect(page.locator("#text-editor .g1")).toHaveText(["é", "é"]);
  // Without g, :%s takes the first match of each line.
  const g = page.locator('#flags button[data-flag="g"]');
  await g.click();
  await expect(g).toHaveAttribute("aria-pressed", "false");
  await expect(page.locator("#status")).toHaveText(/^1 match · /);
  await g.click();
  await expect(page.locator("#status")).toHaveText(/^3 matches · /);

  await page.locator("#replace-toggle").click();
  await fill(page, "replace", "[\\1&]");
  await expect(page.locator("#result-editor .cm-content")).toHaveText("caf[éé] [😀] naïve [éé]");
  await expect(page.locator("#result-editor .r")).toHaveText(["[éé]", "[😀]", "[éé]"]);
});

test("a Vim replacement that would evaluate an expression is refused", async ({ page }) => {
  await page.locator("#flavor").selectOption({ label: "Vim" });
  await fill(page, "text", text);
  await fill(page, "pattern", "é");
  await expect(page.locator("#status")).toHaveText(/^2 matches · /, { timeout: 20_000 });
  await page.locator("#replace-toggle").click();
  await fill(page, "replace", '\\=system("id")');
  await expect(page.locator("#error")).toHaveText(
    "Quilvex runs no expression in a Vim replacement, so one that starts with \\= is refused: it expands &, \\0–\\9, \\u, \\U, \\l, \\L, \\e, \\E, \\r, \\n, \\t and \\b, and ~ (the previous replacement) inserts nothing.",
    { timeout: 20_000 },
  );
});
