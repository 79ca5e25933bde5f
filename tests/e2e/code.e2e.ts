// The Code tab in Chromium against quilvex-serve: the code comes from the
// core's generator, converted for the language's own engine with its notes,
// and the converted pattern is checked in that engine on the test text.
import AxeBuilder from "@axe-core/playwright";
import { expect, type Page, test } from "@playwright/test";
import { fill } from "./editors";

const code = (page: Page) => page.locator("#panel-code .code-text");

async function start(page: Page, workspace: Record<string, unknown>): Promise<void> {
  await page.addInitScript((stored) => {
    if (sessionStorage.getItem("code-started")) return;
    sessionStorage.setItem("code-started", "1");
    localStorage.setItem("quilvex:v1", JSON.stringify(stored));
  }, workspace);
  await page.goto("/");
  await expect(page.locator("#status")).toContainText("ms");
  await page.locator("#tab-code").click();
}

test("Python gets the JavaScript pattern converted, with its notes and a check in Python’s re", async ({ page }) => {
  await start(page, { flavor: "javascript", pattern: "(?<y>\\d{4}).", flags: "g", text: "Born 1984, moved 2001." });
  await expect(page.locator("#status")).toContainText("2 matches");
  const menu = page.locator("#code-language");
  await expect(menu.locator("optgroup").first()).toHaveAttribute("label", "JavaScript’s engine");
  await menu.selectOption("python");

  await expect(code(page)).toContainText("pattern = re.compile(r'(?P<y>\\d{4}).', re.ASCII)");
  await expect(code(page)).toContainText("print(f\"  y: {match.group('y')}\")");
  await expect(page.locator("#panel-code .code-note")).toContainText(
    "In JavaScript . also stops at \\r and the Unicode line separators; in Python only at \\n",
  );
  await expect(page.locator("#panel-code .code-check")).toHaveText(
    /Checked in Python’s re: it finds the same 2 matches in your text\./,
  );
  await expect(page.locator("#panel-code .code-check")).toHaveClass(/same/);

  // A note hidden stays hidden until the pattern changes.
  await page.locator("#panel-code .code-note .code-hide").click();
  await expect(page.locator("#panel-code .code-note")).toHaveCount(0);
  await fill(page, "pattern", "(?<y>\\d{4})..");
  await expect(page.locator("#panel-code .code-note")).toHaveCount(1);

  for (const theme of ["light", "dark"]) {
    await page.evaluate((value) => document.documentElement.setAttribute("data-theme", value), theme);
    const { violations } = await new AxeBuilder({ page }).include("#panel-code").analyze();
    expect(violations.filter((v) => v.impact === "serious" || v.impact === "critical"), theme).toEqual([]);
  }
});

test("switching the language keeps the kind, and Copy gives the code", async ({ page, context }) => {
  await context.grantPermissions(["clipboard-read", "clipboard-write"]);
  await start(page, { flavor: "pcre2", pattern: "a'b", flags: "g", text: "a'b" });
  await expect(page.locator("#code-language optgroup").first()).toHaveAttribute("label", "PCRE2’s engine");
  await page.locator("#code-language").selectOption("python");
  await page.getByRole("radio", { name: "Test", exact: true }).click();
  await expect(code(page)).toHaveText("import re\n\npattern = re.compile(r\"a'b\")\nmatched = pattern.search(text) is not None");

  await page.locator("#code-language").selectOption("java");
  await expect(page.getByRole("radio", { name: "Test", exact: true })).toHaveAttribute("aria-checked", "true");
  await expect(code(page)).toContainText("boolean matched = pattern.matcher(text).find();");

  await page.getByRole("button", { name: "Copy" }).click();
  const copied = await page.evaluate(() => navigator.clipboard.readText());
  expect(copied).toBe(await code(page).textContent());
});

test("a flavor switch clears the language choice", async ({ page }) => {
  await start(page, { flavor: "javascript", pattern: "a+", flags: "g", text: "aa" });
  await page.locator("#code-language").selectOption("go");
  await expect(code(page)).toContainText("regexp.MustCompile(`a+`)");
  await page.locator("#flavor").selectOption("python");
  await expect(code(page)).toHaveText("// Choose a language above for code using this Python pattern.");
  await expect(page.locator("#panel-code .code-check")).toBeHidden();
});

test("New picks the first language of the flavor's list", async ({ page }) => {
  await start(page, { flavor: "dotnet", pattern: "a+", flags: "g", text: "aa" });
  await page.locator("#code-language").selectOption("python");
  await page.locator("#new-workspace").click();
  // The first of .NET's own engine's languages, whatever the menu puts first.
  const first = await page.locator("#code-language optgroup").first().locator("option").first().getAttribute("value");
  await expect(page.locator("#code-language")).toHaveValue(first ?? "");
  expect(first).not.toBe("python");
});

test("Python code is highlighted in both themes, readable in each, and Copy still gives the plain code", async ({ page, context }) => {
  await context.grantPermissions(["clipboard-read", "clipboard-write"]);
  await start(page, { flavor: "python", pattern: "(?P<y>\\d{4})", flags: "", text: "Born 1984" });
  await page.locator("#code-language").selectOption("python");
  const tokens = code(page).locator("code.highlighted span");
  await expect(tokens.first()).toBeAttached();
  const plain = await page.evaluate(() => document.querySelector("#panel-code .code-text code")?.textContent ?? "");
  expect(plain).toContain("import re");

  const colourOf = (text: string) =>
    tokens.filter({ hasText: new RegExp(`^${text}$`) }).first().evaluate((node) => getComputedStyle(node).color);
  const colours: Record<string, string> = {};
  for (const theme of ["light", "dark"]) {
    await page.evaluate((value) => document.documentElement.setAttribute("data-theme", value), theme);
    colours[theme] = await colourOf("import");
    const text = await code(page).evaluate((node) => getComputedStyle(node).color);
    // A keyword stands out from the plain text, in a colour of its theme.
    expect(colours[theme], theme).not.toBe(text);
    const { violations } = await new AxeBuilder({ page }).include("#panel-code").analyze();
    expect(violations.filter((v) => v.impact === "serious" || v.impact === "critical"), theme).toEqual([]);
  }
  expect(colours.light).not.toBe(colours.dark);

  await page.getByRole("button", { name: "Copy" }).click();
  expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(plain);
});

test("a language chosen while the last one's colours are on their way shows its own code, coloured", async ({ page }) => {
  await start(page, { flavor: "pcre2", pattern: "a+", flags: "g", text: "aa" });
  // Python's grammar is held back until Go's code has been coloured.
  let release = () => {};
  const held = new Promise<void>((resolve) => (release = resolve));
  await page.route(/\/chunks\/python-[^/]*\.js$/, async (route) => {
    await held;
    await route.continue();
  });
  await page.locator("#code-language").selectOption("python");
  await page.locator("#code-language").selectOption("go");
  await expect(code(page).locator("code.highlighted span").first()).toBeAttached();
  const arrived = page.waitForResponse(/\/chunks\/python-[^/]*\.js$/);
  release();
  await arrived;
  // Nothing shows that late colours were dropped: give them the time to land wrongly.
  await page.waitForTimeout(300);
  await expect(code(page).locator("code.highlighted span").first()).toBeAttached();
  await expect(code(page)).toContainText("regexp.MustCompile(`a+`)");
  await expect(code(page)).not.toContainText("import re");
  // Back to a grammar already loaded: the colours come again.
  await page.locator("#code-language").selectOption("python");
  await expect(code(page)).toContainText("import re");
  await expect(code(page).locator("code.highlighted span").first()).toBeAttached();
});
