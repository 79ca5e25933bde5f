// Share links in Chromium against quilvex-serve: a link made in one page
// opens in a fresh one (its own storage) with the same workspace field by
// field; a pasted link or fragment opens from the dialog; a damaged one is
// refused; the text too large for a link is not offered.
import AxeBuilder from "@axe-core/playwright";
import { type Browser, expect, type Page, test } from "@playwright/test";
import { testToken } from "./token";

/** The workspace fields a link carries, as the page stores them. */
const CARRIED = ["flavor", "pattern", "flags", "replace", "replacement", "replacementEscapes", "text", "tests", "pipeline"];

async function stored(page: Page): Promise<Record<string, unknown>> {
  const raw = await page.evaluate(() => localStorage.getItem("quilvex:v1") ?? "{}");
  const record = JSON.parse(raw) as Record<string, unknown>;
  return Object.fromEntries(CARRIED.filter((key) => key in record).map((key) => [key, record[key]]));
}

/** Starts a page on `workspace`, put in as the stored workspace. */
async function pageWith(page: Page, workspace: Record<string, unknown>): Promise<void> {
  await page.goto("/");
  await page.evaluate((value) => localStorage.setItem("quilvex:v1", JSON.stringify(value)), workspace);
  await page.reload();
  await expect(page.locator("#pattern-editor .cm-content")).toBeVisible();
}

async function freshPage(browser: Browser, baseURL: string): Promise<Page> {
  const context = await browser.newContext({ baseURL, extraHTTPHeaders: { Cookie: `quilvex-token=${testToken}` } });
  return context.newPage();
}

async function makeLink(page: Page): Promise<string> {
  await page.locator("#share-button").click();
  const link = page.locator("#share-link");
  await expect(link).toHaveValue(/#v1\./);
  return link.inputValue();
}

const workspaces: [string, Record<string, unknown>][] = [
  [
    "non-ASCII, a replacement with escapes, tests with details and a chain step",
    {
      flavor: "pcre2",
      pattern: "(?<wort>[äöü]+)\\s😀",
      flags: "gi",
      replace: true,
      replacement: "«${wort}»\\n",
      replacementEscapes: true,
      text: "Grüße 😀 日本語\nzweite Zeile",
      tests: { match: ["ä 😀", ""], noMatch: ["x"], details: [{ whole: true, groups: { wort: "ä" } }, null] },
      pipeline: [{ kind: "replace", pattern: "a", flags: "g", replacement: "b" }],
    },
  ],
  ["lone surrogates", { flavor: "javascript", pattern: "\ud800|b", flags: "gu", text: "a\ud800b\udfff", replace: false }],
  ["empty fields", { flavor: "python", pattern: "", flags: "", text: "", replace: true, replacement: "" }],
];

for (const [name, workspace] of workspaces) {
  test(`a link opens in a fresh page with the same workspace: ${name}`, async ({ page, browser, baseURL }) => {
    await pageWith(page, workspace);
    const before = await stored(page);
    const link = await makeLink(page);
    expect(link.startsWith(`${baseURL}#v1.`)).toBe(true);

    const other = await freshPage(browser, baseURL!);
    await other.goto(link.slice(baseURL!.length - 1));
    // The fragment leaves the address once the link is open.
    await expect.poll(() => other.evaluate(() => location.hash)).toBe("");
    // An empty text isn't offered for the link, so the fresh page keeps its own.
    // A record the page hasn't written yet lacks the replacement fields; Find mode carries neither.
    const expected: Record<string, unknown> = {
      ...before,
      replacement: before.replace ? before.replacement : "",
      replacementEscapes: before.replace ? before.replacementEscapes === true : false,
    };
    if (before.text === "") delete expected.text;
    await expect
      .poll(async () => {
        const { text, ...rest } = await stored(other);
        return before.text === "" ? rest : { ...rest, text };
      })
      .toEqual(expected);
    await other.context().close();
  });
}

test("the dialog: boxes, note, a pasted link or fragment, a damaged one", async ({ page }) => {
  await pageWith(page, { flavor: "javascript", pattern: "a+", flags: "g", text: "aaa" });
  await page.locator("#share-button").click();
  const dialog = page.locator("#share-dialog");
  await expect(dialog).toBeVisible();
  await expect(page.locator("#share-text")).toBeChecked();
  await expect(page.locator("#share-tests")).toBeDisabled();
  await expect(page.locator("#share-tests")).not.toBeChecked();
  await expect(page.locator("#share-link")).toBeFocused();
  const withText = await page.locator("#share-link").inputValue();
  await expect(page.locator("#share-note")).toHaveText(`${withText.length.toLocaleString("en-US")} characters.`);
  await page.locator("#share-text").uncheck();
  await expect(page.locator("#share-link")).not.toHaveValue(withText);
  const withoutText = await page.locator("#share-link").inputValue();

  const open = page.locator("#share-open");
  await expect(open).toHaveAttribute("placeholder", "Paste a Quilvex link or #v1.…");
  await open.fill(`#v1.${"A".repeat(40)}`);
  await open.press("Enter");
  await expect(page.locator("#share-open-note")).toHaveText("That isn’t a Quilvex link.");
  await expect(dialog).toBeVisible();
  for (const theme of ["light", "dark"]) {
    await page.evaluate((value) => document.documentElement.setAttribute("data-theme", value), theme);
    const { violations } = await new AxeBuilder({ page }).include("#share-dialog").analyze();
    expect(violations.filter((v) => v.impact === "serious" || v.impact === "critical"), theme).toEqual([]);
  }

  // A link made elsewhere opens by its fragment: only what follows "#" counts.
  await open.fill(withText.replace(/^[^#]*/, "https://quilvex.example/web/"));
  await page.getByRole("button", { name: "Open", exact: true }).click();
  await expect(dialog).toBeHidden();
  await expect.poll(async () => (await stored(page)).text).toBe("aaa");

  // Without the text, the text stays as it is.
  await page.evaluate(() => (location.hash = ""));
  await page.locator("#share-button").click();
  await page.locator("#share-open").fill(withoutText.slice(withoutText.indexOf("#")));
  await page.locator("#share-open").press("Enter");
  await expect(dialog).toBeHidden();
  await expect(page.locator("#share-open")).toHaveValue("");
});

test("a link put in the address of an open page opens, and a damaged one is refused", async ({ page }) => {
  await pageWith(page, { flavor: "pcre2", pattern: "b+", flags: "g", text: "keep" });
  const link = await makeLink(page);
  await page.keyboard.press("Escape");
  await pageWith(page, { flavor: "javascript", pattern: "x", flags: "", text: "keep" });
  await page.evaluate((fragment) => (location.hash = fragment), link.slice(link.indexOf("#")));
  await expect.poll(async () => (await stored(page)).pattern).toBe("b+");
  expect((await stored(page)).flavor).toBe("pcre2");
  await expect.poll(() => page.evaluate(() => location.hash)).toBe("");

  await page.evaluate(() => (location.hash = "#v1.AAAA"));
  await expect(page.locator(".toast")).toContainText("That isn’t a Quilvex link.");
  expect((await stored(page)).pattern).toBe("b+");
});

test("a text of 150,000 characters isn't offered for a link", async ({ page }) => {
  await pageWith(page, { flavor: "javascript", pattern: "a", flags: "g", text: "a".repeat(150_000) });
  await page.locator("#share-button").click();
  await expect(page.locator("#share-text")).toBeDisabled();
  await expect(page.locator("#share-text")).not.toBeChecked();
  await expect(page.locator("#share-note")).toContainText("The test text is too large for a link.");
  expect((await page.locator("#share-link").inputValue()).length).toBeLessThan(1_000);
});
