// The workspace as a new user meets it, in Chromium against quilvex-serve.
import { execFileSync } from "node:child_process";
import { expect, type Page, test } from "@playwright/test";
import { fill } from "./editors";
import { expectUnfinishedGroup } from "./error-line";

const pattern = (page: Page) => page.locator("#pattern-editor .cm-content");
const status = (page: Page) => page.locator("#status");

async function paste(page: Page, editor: "pattern" | "replace", value: string) {
  await page.locator(`#${editor}-editor .cm-content`).evaluate((element, pasted) => {
    const data = new DataTransfer();
    data.setData("text/plain", pasted);
    element.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
  }, value);
}

async function chooseEngine(page: Page, label: string) {
  await page.locator("#flavor").selectOption({ label });
}

test.beforeEach(async ({ page }) => {
  await page.goto("/");
  await expect(status(page)).toContainText("ms");
});

test("the first start finds fo{2,} twice, and typing updates the matches", async ({ page }) => {
  await expect(pattern(page)).toHaveText("fo{2,}");
  await expect(status(page)).toHaveText(/^2 matches · \d+\.\d ms$/);
  await expect(page.locator("#text-editor .m")).toHaveText(["foo", "fooo"]);

  await pattern(page).click();
  await page.keyboard.press("End");
  await page.keyboard.type("o");
  await expect(status(page)).toHaveText(/^1 match · \d+\.\d ms$/);
  await expect(page.locator("#text-editor .m")).toHaveText(["fooo"]);

  await fill(page, "pattern", "");
  await expect(status(page)).toHaveText("");
  await expect(page.locator("#text-editor .m")).toHaveCount(0);
});

test("a catastrophic pattern is stopped after 2 s, and the next edit runs again", async ({ page }) => {
  await fill(page, "text", "a".repeat(30) + "b");
  await expect(status(page)).toHaveText(/^0 matches/);
  await fill(page, "pattern", "(a+)+$");
  const error = page.locator("#error");
  await expect(error).toHaveText("Stopped after 2 s. The pattern may be backtracking catastrophically.", {
    timeout: 15_000,
  });
  await expect(status(page)).toHaveText("");
  await expect(page.locator("#pattern-field")).toHaveClass(/invalid/);

  await fill(page, "pattern", "a+");
  await expect(status(page)).toHaveText(/^1 match · /);
  await expect(error).toBeHidden();
});

test("an engine error stands under the pattern once typing pauses", async ({ page }) => {
  await pattern(page).click();
  await page.keyboard.press("End");
  await page.keyboard.type("(");
  const error = page.locator("#error");
  await expect(error).toHaveText("Unfinished: missing “)” to close this group.");
  await expect(error).toHaveAttribute("title", /\nJavaScript says: Invalid regular expression/);
  await expect(page.locator("#text-editor .m")).toHaveCount(0);
});

test("a pasted line break becomes \\n with a notice, unless x keeps lines", async ({ page }) => {
  await fill(page, "pattern", "");
  await paste(page, "pattern", "a\nb");
  await expect(pattern(page)).toHaveText("a\\nb");
  await expect(page.locator(".toast")).toHaveText("Pasted on one line: line breaks became \\n.");

  await chooseEngine(page, "PCRE2");
  await fill(page, "pattern", "");
  await page.locator('#flags button[data-flag="x"]').click();
  await paste(page, "pattern", "a\nb");
  await expect(page.locator("#pattern-editor .cm-line")).toHaveText(["a", "b"]);
});

test("a line break pasted into the replacement is refused with a notice", async ({ page }) => {
  await page.locator("#replace-toggle").click();
  await paste(page, "replace", "x\ny");
  await expect(page.locator(".toast")).toHaveText(
    "The replacement is one line: write a line break as \\n, with the \\n switch on.",
  );
  // The field is still empty: its placeholder shows.
  await expect(page.locator("#replace-editor .cm-placeholder")).toBeVisible();
});

test("the engine menu lists the engines, and families show their dialects", async ({ page }) => {
  const menu = page.locator("#flavor");
  await expect(menu.locator("option")).toHaveCount(19);
  await expect(menu.locator('optgroup[label="Legacy"] option')).toHaveText(["VBScript*"]);
  await expect(menu.locator("option").first()).toHaveText("C++ std::regex");
  await expect(menu.locator('option[value="javascript"]')).toHaveText("JavaScript · V8");

  const dialect = page.locator("#dialect");
  await expect(dialect).toBeHidden();
  await chooseEngine(page, "POSIX");
  await expect(dialect).toBeVisible();
  await expect(dialect.locator("option")).toHaveText(["ERE", "BRE"]);
  await dialect.selectOption({ label: "BRE" });
  await chooseEngine(page, "Go");
  await expect(dialect).toBeHidden();
  await chooseEngine(page, "POSIX");
  await expect(dialect).toHaveValue("posix-bre");
});

test("a flavor without its engine yet says so honestly", async ({ page }) => {
  await chooseEngine(page, "Swift*");
  await expect(page.locator("#error")).toHaveText("The Swift* engine isn’t available yet.");
  await expect(status(page)).toHaveText("");
  await expect(page.locator("#text-editor .m")).toHaveCount(0);
  await chooseEngine(page, "JavaScript · V8");
  await expect(status(page)).toHaveText(/^2 matches/);
  await expect(page.locator("#error")).toBeHidden();
});

test("PCRE2 runs in a native worker: matches, its own errors, and replacement", async ({ page }) => {
  await fill(page, "text", "due 2024-05-17, paid 2025-01-02");
  await chooseEngine(page, "PCRE2");
  await fill(page, "pattern", "(?<y>\\d{4})-(\\d\\d)");
  await expect(status(page)).toHaveText(/^2 matches · \d+\.\d ms$/);
  await expect(page.locator("#text-editor .m")).toHaveText(["2024-05", "2025-01"]);
  await expect(page.locator("#text-editor .g1")).toHaveText(["2024", "2025"]);

  await page.locator("#replace-toggle").click();
  await fill(page, "replace", "$2/${y}");
  await expect(page.locator("#result-editor .cm-content")).toHaveText("due 05/2024-17, paid 01/2025-02");

  await fill(page, "pattern", "(?<y>\\d{4}");
  await expectUnfinishedGroup(page, "PCRE2", "Missing closing parenthesis at position 10", 5_000);
});

test("a pattern PCRE2 gives up on ends with its match-limit message", async ({ page }) => {
  await chooseEngine(page, "PCRE2");
  await fill(page, "text", "a".repeat(30) + "b");
  await fill(page, "pattern", "(a+)+$");
  await expect(page.locator("#error")).toHaveText(/^Too much backtracking: PCRE2’s match limit was reached/, {
    timeout: 10_000,
  });
});

test("u and v exclude each other in JavaScript", async ({ page }) => {
  const u = page.locator('#flags button[data-flag="u"]');
  const v = page.locator('#flags button[data-flag="v"]');
  await u.click();
  await expect(u).toHaveAttribute("aria-pressed", "true");
  await v.click();
  await expect(v).toHaveAttribute("aria-pressed", "true");
  await expect(u).toHaveAttribute("aria-pressed", "false");
  await expect(page.locator("#pattern-flags")).toHaveText("gv");
});

test("Replace mode shows the replaced text with its count", async ({ page }) => {
  await page.locator("#replace-toggle").click();
  await fill(page, "replace", "[$&]");
  await expect(page.locator("#result-editor .cm-content")).toHaveText("[foo]barbaz[fooo]");
  await expect(page.locator("#result-editor .r")).toHaveText(["[foo]", "[fooo]"]);
  await expect(page.locator("#result-count")).toHaveText("2 replacements");

  await page.locator("#replace-escapes").click();
  await fill(page, "replace", "\\x24&");
  await expect(page.locator("#result-editor .r")).toHaveText(["$&", "$&"]);
});

test("a reload keeps pattern, flags, flavor, replacement and text", async ({ page }) => {
  await fill(page, "pattern", "ba(.)");
  await page.locator('#flags button[data-flag="i"]').click();
  await page.locator("#replace-toggle").click();
  await fill(page, "replace", "<$1>");
  await fill(page, "text", "BAR baz");
  await expect(page.locator("#result-editor .cm-content")).toHaveText("<R> <z>");
  await page.waitForTimeout(400); // the store follows the last change by 300 ms
  await page.reload();
  await expect(pattern(page)).toHaveText("ba(.)");
  await expect(page.locator("#pattern-flags")).toHaveText("gi");
  await expect(page.locator("#replace-editor .cm-content")).toHaveText("<$1>");
  await expect(page.locator("#result-editor .cm-content")).toHaveText("<R> <z>");
});

test("a flag the pattern turns on is marked on its button", async ({ page }) => {
  await chooseEngine(page, "PCRE2");
  await fill(page, "pattern", "(?i)(?m)abc");
  const i = page.locator('#flags button[data-flag="i"]');
  await expect(i).toHaveAttribute("data-inline", "");
  await expect(i).toHaveAttribute("title", "caseless: turned on by (?i)(?m) in the pattern");
  await expect(page.locator('#flags button[data-flag="s"]')).not.toHaveAttribute("data-inline", "");
  await fill(page, "pattern", "a(?i)b");
  await expect(i).not.toHaveAttribute("data-inline", "");
  await expect(i).toHaveAttribute("title", "caseless");
});

test("a pattern only the new flavor can read becomes that flavor's", async ({ page }) => {
  const stored = () => page.evaluate(() => JSON.parse(localStorage.getItem("quilvex:v1") ?? "{}"));
  await fill(page, "pattern", "a+");
  await chooseEngine(page, "PCRE2");
  await page.waitForTimeout(400);
  expect(await stored()).toMatchObject({ flavor: "pcre2", patternFlavor: "javascript" });

  await chooseEngine(page, "JavaScript · V8");
  await fill(page, "pattern", "a++");
  await chooseEngine(page, "PCRE2");
  await page.waitForTimeout(400);
  // "a++" is an error in JavaScript and a possessive quantifier in PCRE2.
  expect((await stored()).patternFlavor).toBeUndefined();
});

test("the PCRE2 title names the version the worker runs", async ({ page }) => {
  await expect(page.locator('#flavor option[value="pcre2"]')).toHaveAttribute("title", /^PCRE2 10\.\d+, as in PHP/);
});

test("a long PCRE2 run is stopped after 2 s by killing its worker, and the next run works", async ({ page }) => {
  await chooseEngine(page, "PCRE2");
  await fill(page, "text", "ab".repeat(100_000));
  // Quadratic, but never near PCRE2's own limits: only the time limit stops it.
  await fill(page, "pattern", "[ab](?=[ab]*c)");
  await expect(page.locator("#error")).toHaveText(
    "Stopped after 2 s. The pattern may be backtracking catastrophically.",
    { timeout: 15_000 },
  );
  await fill(page, "pattern", "ba");
  await expect(status(page)).toHaveText(/^20000\+ matches · /);
  await expect(page.locator("#error")).toBeHidden();
});

test("a lone surrogate in the text reaches PCRE2 as the unit it is", async ({ page }) => {
  await chooseEngine(page, "PCRE2");
  await fill(page, "pattern", ".");
  const text = page.locator("#text-editor .cm-content");
  await text.click();
  await page.keyboard.press("Control+A");
  // Built inside the page, so no transport along the way can repair it.
  await text.evaluate(() => document.execCommand("insertText", false, "a" + String.fromCharCode(0xd800) + "b"));
  expect(await text.evaluate((element) => element.textContent?.charCodeAt(1))).toBe(0xd800);
  // PCRE2 skips an invalid unit; a surrogate turned into U+FFFD on the way would be a third match.
  await expect(status(page)).toHaveText(/^2 matches · /);
  await expect(page.locator("#text-editor .m")).toHaveText(["a", "b"]);
});

test("qvx answers what the page shows", async ({ page }) => {
  const text = "cat hat bat, that cat";
  const pattern = "(?<first>[ch])at";
  const qvx = JSON.parse(
    execFileSync("build/bin/qvx", ["run", "--flavor", "pcre2", "--flags", "g", "--replace", "<${first}>", pattern], {
      input: text,
    }).toString(),
  );
  await chooseEngine(page, "PCRE2");
  await fill(page, "text", text);
  await fill(page, "pattern", pattern);
  await page.locator("#replace-toggle").click();
  await fill(page, "replace", "<${first}>");
  const spans = qvx.matches.map((m: { start: number; end: number }) => text.slice(m.start, m.end));
  await expect(page.locator("#text-editor .m")).toHaveText(spans);
  await expect(page.locator("#result-editor .cm-content")).toHaveText(qvx.replaced.text);
});

test("a Pomsky pattern is compiled, run in its target's engine, and its errors shown where they are", async ({ page }) => {
  await chooseEngine(page, "Pomsky");
  await page.locator("#dialect").selectOption({ label: "PCRE2" });
  await fill(page, "text", "aaa b aa");
  await fill(page, "pattern", "'a'+");
  await expect(status(page)).toHaveText(/^2 matches · /);
  await expect(page.locator("#text-editor .m")).toHaveText(["aaa", "aa"]);

  await fill(page, "pattern", "'a");
  await expect(page.locator("#error")).toHaveText("This string literal doesn't have a closing quote");
  await expect(page.locator("#pattern-editor .lint-error")).toHaveText("'a");
  await expect(page.locator("#text-editor .m")).toHaveCount(0);
});
