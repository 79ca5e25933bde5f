// Go's regexp, the Rust regex crate and the Pomsky compiler as a new user
// meets them: each finds and replaces around "é" and an emoji (two UTF-16
// units) by its own replacement rules, a syntax error reads as the page says,
// and the titles name the versions that run.
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { expect, type Page, test } from "@playwright/test";
import { fill } from "./editors";
import { expectUnfinishedGroup } from "./error-line";

const text = "café 😀 naïve é";

async function choose(page: Page, engine: string, dialect?: string) {
  await page.locator("#flavor").selectOption({ label: engine });
  if (dialect) await page.locator("#dialect").selectOption({ label: dialect });
}

test.beforeEach(async ({ page }) => {
  await page.goto("/");
  await expect(page.locator("#status")).toContainText("ms");
});

const cases = [
  { engine: "Go", pattern: "(?P<c>é)|😀", replacement: "[${c}$0]" },
  { engine: "Rust", pattern: "(?<c>é)|😀", replacement: "[${c}$0]" },
  { engine: "Pomsky", dialect: "Rust", pattern: ":c('é') | '😀'", replacement: "[${c}$0]" },
];

for (const c of cases) {
  test(`${c.dialect ? `Pomsky → ${c.dialect}` : c.engine} finds and replaces around é and an emoji`, async ({ page }) => {
    await choose(page, c.engine, c.dialect);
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

test("Go's and Rust's syntax errors read as the page says", async ({ page }) => {
  await choose(page, "Go");
  await fill(page, "pattern", "(a");
  await expectUnfinishedGroup(page, "Go", "Missing closing ): `(a`");
  await choose(page, "Rust");
  await expectUnfinishedGroup(page, "Rust", "Unclosed group");
});

test("a Pomsky error shows the compiler's message and help over its place in the pattern", async ({ page }) => {
  await choose(page, "Pomsky", "Rust");
  await fill(page, "text", text);
  await fill(page, "pattern", "'😀' (?=a)");
  await expect(page.locator("#error")).toHaveText(
    "This syntax is not supported. Lookahead uses the `>>` syntax. For example, `>> 'bob'` matches if the position is followed by bob.",
    { timeout: 20_000 },
  );
  await expect(page.locator("#pattern-editor .lint-error")).toHaveText("(?=");
  await expect(page.locator("#text-editor .m")).toHaveCount(0);
});

test("the Go and Rust titles name the versions that run", async ({ page }) => {
  const go = execFileSync("/usr/local/go/bin/go", ["env", "GOVERSION"], { env: { ...process.env, GOTOOLCHAIN: "local" } })
    .toString()
    .trim()
    .replace(/^go/, "");
  const regex = /name = "regex"\nversion = "([^"]+)"/.exec(readFileSync("engines/rust/Cargo.lock", "utf8"))?.[1];
  expect(regex).toBeTruthy();
  await expect(page.locator('#flavor option[value="go"]')).toHaveAttribute(
    "title",
    `Go’s regexp package (RE2 syntax), as in Go ${go}; close to RE2 in C++ and Rust’s regex`,
  );
  await expect(page.locator('#flavor option[value="rust"]')).toHaveAttribute(
    "title",
    `Rust’s regex crate (${regex}), as in ripgrep: no lookarounds or backreferences, so it never backtracks`,
  );
});
