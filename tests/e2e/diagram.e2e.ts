// The railroad diagram in the Explain tab, in Chromium against
// quilvex-serve: boxes linked to the pattern both ways, zoom, the larger
// dialog, and the saved SVG and PNG files.
import { readFileSync } from "node:fs";
import AxeBuilder from "@axe-core/playwright";
import { expect, type Page, test } from "@playwright/test";
import { fill } from "./editors";

const diagram = (page: Page) => page.locator("#explain-diagram svg.rr");
const box = (page: Page, text: string) => diagram(page).locator(".rr-part", { has: page.locator("text", { hasText: text }) }).first();

test.beforeEach(async ({ page }) => {
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.goto("/");
  await expect(page.locator("#status")).toContainText("ms");
  await page.locator("#explain-as-diagram").click();
});

test("a box marks its part of the pattern when hovered, selects it when clicked, and the caret marks its box", async ({ page }) => {
  await fill(page, "pattern", "x(ab)+\\d");
  await expect(diagram(page)).toBeVisible();
  await box(page, "ab").hover();
  await expect(page.locator("#pattern-editor .rx-hover")).toHaveText("ab");
  await expect(diagram(page).locator(".rr-frame.rr-capture .rr-frame-caption")).toHaveText("group 1");
  await expect(diagram(page).locator(".rr-loop + .rr-caption, .rr-caption", { hasText: "1 or more times" })).toHaveCount(1);

  await box(page, "digit").click();
  expect(await page.evaluate(() => getSelection()?.toString())).toBe("\\d");
  await expect(diagram(page).locator(".rr-active")).toHaveCount(1);
  await expect(diagram(page).locator(".rr-active text")).toHaveText("digit");
  // The box follows the caret.
  await page.keyboard.press("Home");
  await expect(diagram(page).locator(".rr-active text")).toHaveText("x");
});

test("zoom steps up to 300 % and back to 100 %, scaling the picture", async ({ page }) => {
  await fill(page, "pattern", "abc");
  await expect(diagram(page)).toBeVisible();
  const width = async () => Number(await diagram(page).getAttribute("width"));
  const before = await width();
  for (const shown of ["125%", "150%", "200%", "300%"]) {
    await page.locator("#diagram-zoom-in").click();
    await expect(page.locator("#diagram-zoom")).toHaveText(shown);
  }
  // 300 % is the last step: Larger rests there.
  await expect(page.locator("#diagram-zoom-in")).toBeDisabled();
  expect(await width()).toBe(Math.round((before / 1) * 3));
  await page.locator("#diagram-zoom").click();
  await expect(page.locator("#diagram-zoom")).toHaveText("100%");
  expect(await width()).toBe(before);
});

test("an empty pattern draws nothing", async ({ page }) => {
  await fill(page, "pattern", "a");
  await expect(diagram(page)).toBeVisible();
  await fill(page, "pattern", "");
  await expect(page.locator("#explain-diagram svg")).toHaveCount(0);
});

test("the larger view saves a standalone SVG with its styles inside, and a PNG", async ({ page }) => {
  await fill(page, "pattern", "(?=a)b|c*");
  await page.locator("#diagram-open").click();
  const dialog = page.locator("#diagram-dialog");
  await expect(dialog).toBeVisible();
  await expect(dialog.locator("#diagram-large svg.rr")).toBeVisible();

  const [svgDownload] = await Promise.all([page.waitForEvent("download"), page.locator("#diagram-save").click()]);
  expect(svgDownload.suggestedFilename()).toBe("diagram.svg");
  const svg = readFileSync(await svgDownload.path(), "utf8");
  // Well-formed XML, with the theme's values and the diagram's rules inside.
  const parsed = await page.evaluate((text) => {
    const doc = new DOMParser().parseFromString(text, "image/svg+xml");
    return {
      error: doc.querySelector("parsererror")?.textContent ?? null,
      root: doc.documentElement.getAttribute("class"),
      style: doc.querySelector("style")?.textContent ?? "",
      background: doc.querySelector("rect.rr-background")?.getAttribute("fill") ?? null,
    };
  }, svg);
  expect(parsed.error).toBeNull();
  expect(parsed.root).toBe("rr");
  expect(parsed.style).toMatch(/^\.rr \{ --text: rgb/);
  expect(parsed.style).toContain(".rr .rr-track");
  expect(parsed.background).toMatch(/^rgb/);
  await expect(page.locator(".toast")).toContainText("Saved as diagram.svg.");

  const [pngDownload] = await Promise.all([page.waitForEvent("download"), page.locator("#diagram-save-png").click()]);
  expect(pngDownload.suggestedFilename()).toBe("diagram.png");
  const png = readFileSync(await pngDownload.path());
  expect(png.subarray(0, 8)).toEqual(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]));
  // Twice the picture's size.
  const svgWidth = Number(/width="([\d.]+)"/.exec(svg)?.[1]);
  expect(png.readUInt32BE(16)).toBe(Math.ceil(svgWidth * 2));

  await page.locator("#diagram-close").click();
  await expect(dialog).toBeHidden();
});

test("no serious accessibility faults in the diagram, the hint beside the pattern or the larger view, in either theme", async ({ page }) => {
  await page.locator("#flavor").selectOption("pcre2");
  await fill(page, "pattern", "^(?<y>\\d+)(a+)+(?=x)[^ab]*?\\k<y>$");
  await expect(diagram(page)).toBeVisible();
  await expect(page.locator("#backtracking")).toBeVisible();
  const serious = async (where: string) => {
    const results = await new AxeBuilder({ page }).include(where).analyze();
    return results.violations.filter((v) => v.impact === "serious" || v.impact === "critical").map((v) => `${where}: ${v.id}`);
  };
  for (const theme of ["light", "dark"]) {
    await page.evaluate((t) => document.documentElement.setAttribute("data-theme", t), theme);
    await box(page, "digit").click();
    expect([...(await serious("#panel-explain")), ...(await serious("#error-area"))], theme).toEqual([]);
    await page.locator("#diagram-open").click();
    await expect(page.locator("#diagram-large svg.rr")).toBeVisible();
    expect(await serious("#diagram-dialog"), theme).toEqual([]);
    await page.locator("#diagram-close").click();
  }
});
