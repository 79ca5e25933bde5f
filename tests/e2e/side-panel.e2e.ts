// The side panel around the workspace: its tabs, folding, where it sits, the
// splitters and the strip's menu, in Chromium against quilvex-serve.
import AxeBuilder from "@axe-core/playwright";
import { expect, type Locator, type Page, test } from "@playwright/test";

const tab = (page: Page, id: string) => page.locator(`#tab-${id}`);
const body = (page: Page, id: string) => page.locator(`#panel-${id}`);
const workspace = (page: Page) => page.locator("#workspace");

async function box(locator: Locator) {
  const found = await locator.boundingBox();
  if (!found) throw new Error("not shown");
  return found;
}

/** Waits for the stored workspace to be written (300 ms after a change) and reloads. */
async function reloadAfterStore(page: Page, key = "quilvex:v1", holds = "") {
  await expect
    .poll(() => page.evaluate((k) => localStorage.getItem(k) ?? "", key))
    .toContain(holds);
  await page.reload();
  await expect(tab(page, "explain")).toBeVisible();
}

test.beforeEach(async ({ page }) => {
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.goto("/");
  await expect(page.locator("#status")).toContainText("ms");
});

test("tabs are selected by the mouse and by the keys, and the choice survives a reload", async ({ page }) => {
  await expect(tab(page, "explain")).toHaveAttribute("aria-selected", "true");
  await expect(body(page, "explain")).toBeVisible();
  await expect(page.locator("#side-tabs [role=tab]")).toHaveText([
    // The Matches tab carries its count once the first run answered.
    "Explain", /^Matches ?\(?2\)?$/, "Tests", "Debug", "Library", "Code", "Compare", "Chain",
  ]);

  await tab(page, "tests").click();
  await expect(tab(page, "tests")).toHaveAttribute("aria-selected", "true");
  await expect(body(page, "tests").locator(".tests-title")).toHaveText(["Should match", "Should not match"]);
  await expect(body(page, "tests")).toBeVisible();
  await expect(body(page, "explain")).toBeHidden();
  // Only the selected tab is in the keyboard order.
  await expect(page.locator("#side-tabs [role=tab][tabindex='0']")).toHaveCount(1);
  await expect(tab(page, "tests")).toHaveAttribute("tabindex", "0");

  await tab(page, "tests").focus();
  await page.keyboard.press("ArrowRight");
  await expect(tab(page, "debug")).toBeFocused();
  await expect(tab(page, "debug")).toHaveAttribute("aria-selected", "true");
  await page.keyboard.press("End");
  await expect(tab(page, "pipeline")).toHaveAttribute("aria-selected", "true");
  await page.keyboard.press("ArrowRight");
  await expect(tab(page, "explain")).toHaveAttribute("aria-selected", "true");
  await page.keyboard.press("ArrowLeft");
  await expect(tab(page, "pipeline")).toBeFocused();
  await page.keyboard.press("Home");
  await page.keyboard.press("ArrowRight");
  await expect(tab(page, "matches")).toHaveAttribute("aria-selected", "true");
  await expect(body(page, "matches")).toBeVisible();

  await reloadAfterStore(page, "quilvex:v1", '"tab":"matches"');
  await expect(tab(page, "matches")).toHaveAttribute("aria-selected", "true");
  await expect(body(page, "matches")).toBeVisible();
});

test("the fold button folds and unfolds the panel, and a tab unfolds it too", async ({ page }) => {
  const toggle = page.locator("#side-toggle");
  await expect(toggle).toHaveAttribute("title", "Fold the side panel (Ctrl+\\)");
  await toggle.click();
  await expect(workspace(page)).toHaveClass(/side-folded/);
  await expect(page.locator("#side-panels")).toBeHidden();
  await expect(page.locator("#side-splitter")).toBeHidden();
  await expect(toggle).toHaveAccessibleName("Unfold the side panel");
  // The text gets the room the panel gave up.
  expect((await box(page.locator("#text-pane"))).width).toBeGreaterThan(1000);

  await reloadAfterStore(page, "quilvex:v1", '"side":false');
  await expect(page.locator("#side-panels")).toBeHidden();
  await tab(page, "code").click();
  await expect(page.locator("#side-panels")).toBeVisible();
  await expect(body(page, "code")).toBeVisible();

  await toggle.click();
  await expect(page.locator("#side-panels")).toBeHidden();
  await toggle.click();
  await expect(page.locator("#side-panels")).toBeVisible();
});

test("the position button moves the panel below and back, and the choice persists", async ({ page }) => {
  const position = page.locator("#side-position");
  await expect(workspace(page)).toHaveClass(/side-beside/);
  await expect(page.locator("#left")).toHaveClass(/with-pattern/);
  await expect(position).toHaveAccessibleName("Move the panel below the text");

  await position.click();
  await expect(workspace(page)).toHaveClass(/side-below/);
  await expect(page.locator("#left")).not.toHaveClass(/with-pattern/);
  const side = await box(page.locator("#side"));
  const text = await box(page.locator("#text-pane"));
  const pattern = await box(page.locator("#pattern-area"));
  expect(side.y).toBeGreaterThanOrEqual(text.y + text.height);
  expect(pattern.y + pattern.height).toBeLessThanOrEqual(text.y);
  expect(side.width).toBeGreaterThan(1200);
  await expect(position).toHaveAccessibleName("Move the panel beside the text");
  await expect(page.locator("#side-splitter")).toHaveAttribute("aria-orientation", "horizontal");

  await reloadAfterStore(page, "quilvex:settings", '"side":"below"');
  await expect(workspace(page)).toHaveClass(/side-below/);
  await position.click();
  await expect(workspace(page)).toHaveClass(/side-beside/);
  const beside = await box(page.locator("#side"));
  expect(beside.x).toBeGreaterThan((await box(page.locator("#text-pane"))).x + 300);
});

test("a window 800 px wide places the panel below and hides the position button", async ({ page }) => {
  await page.setViewportSize({ width: 800, height: 700 });
  await expect(workspace(page)).toHaveClass(/side-below/);
  await expect(page.locator("#side-position")).toBeHidden();
  const side = await box(page.locator("#side"));
  const text = await box(page.locator("#text-pane"));
  expect(side.y).toBeGreaterThanOrEqual(text.y + text.height);

  // The setting is untouched: a wide window puts the panel beside again.
  await page.setViewportSize({ width: 1200, height: 700 });
  await expect(workspace(page)).toHaveClass(/side-beside/);
  await expect(page.locator("#side-position")).toBeVisible();
});

test("dragging the side splitter resizes the panel within its limits, and the size persists", async ({ page }) => {
  const splitter = page.locator("#side-splitter");
  const side = page.locator("#side");
  const before = await box(side);
  const grip = await box(splitter);
  const x = grip.x + grip.width / 2;
  const y = grip.y + grip.height / 2;
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x - 120, y, { steps: 4 });
  await page.mouse.up();
  const widened = await box(side);
  expect(widened.width).toBeCloseTo(before.width + 120, -1);
  await expect(splitter).toHaveAttribute("aria-valuenow", String(Math.round(widened.width)));
  await expect
    .poll(() => page.evaluate(() => JSON.parse(localStorage.getItem("quilvex:layout:side") ?? "{}").width))
    .toBe(Math.round(widened.width));

  await page.reload();
  await expect(tab(page, "explain")).toBeVisible();
  expect((await box(side)).width).toBeCloseTo(widened.width, 0);

  // Past the limits: the panel stays 220 px wide, and the left column keeps 160 px.
  const again = await box(splitter);
  await page.mouse.move(again.x + 3, y);
  await page.mouse.down();
  await page.mouse.move(1270, y, { steps: 3 });
  expect((await box(side)).width).toBeCloseTo(220, 0);
  await page.mouse.move(5, y, { steps: 3 });
  await page.mouse.up();
  const left = await box(page.locator("#left"));
  expect(left.width).toBeCloseTo(160, 0);

  // Keys step 24 px; a double click brings the default back and forgets the size.
  await splitter.focus();
  const wide = (await box(side)).width;
  await page.keyboard.press("ArrowRight");
  expect((await box(side)).width).toBeCloseTo(wide - 24, 0);
  await splitter.dblclick();
  expect((await box(side)).width).toBeCloseTo(before.width, 0);
  await expect.poll(() => page.evaluate(() => localStorage.getItem("quilvex:layout:side"))).toBeNull();
});

test("the result splitter sizes the result view and shows only with it", async ({ page }) => {
  const splitter = page.locator("#result-splitter");
  await expect(splitter).toBeHidden();
  await page.locator("#replace-toggle").click();
  await expect(splitter).toBeVisible();
  const result = page.locator("#result-pane");
  const before = await box(result);
  const grip = await box(splitter);
  await page.mouse.move(grip.x + grip.width / 2, grip.y + grip.height / 2);
  await page.mouse.down();
  await page.mouse.move(grip.x + grip.width / 2, grip.y + grip.height / 2 + 60, { steps: 3 });
  await page.mouse.up();
  const smaller = await box(result);
  expect(smaller.height).toBeCloseTo(before.height - 60, -1);
  await expect
    .poll(() => page.evaluate(() => JSON.parse(localStorage.getItem("quilvex:layout:result") ?? "{}").height))
    .toBe(Math.round(smaller.height));

  // The workspace, Replace mode with it, is stored 300 ms after the change.
  await expect.poll(() => page.evaluate(() => JSON.parse(localStorage.getItem("quilvex:v1") ?? "{}").replace)).toBe(true);
  await page.reload();
  await expect(result).toBeVisible();
  expect((await box(result)).height).toBeCloseTo(smaller.height, 0);
  await page.locator("#find-mode").click();
  await expect(splitter).toBeHidden();
});

test("a narrow strip gives way and its menu reaches every tab and button", async ({ page }) => {
  // Made narrow, the strip can't hold every tab.
  await page.evaluate(() => localStorage.setItem("quilvex:layout:side", JSON.stringify({ width: 240 })));
  await page.reload();
  await expect(page.locator("#side-strip")).toHaveClass(/compact/);
  await expect(page.locator("#side-tabs .overflowed").first()).toBeAttached();
  await expect(tab(page, "explain")).toBeVisible();
  await expect(tab(page, "pipeline")).toBeHidden();

  const more = page.locator("#side-more");
  await expect(tab(page, "matches")).toContainText("2");
  await more.click();
  const menu = page.locator("#side-menu");
  await expect(menu).toBeVisible();
  await expect(menu.locator("[role=menuitemradio]")).toHaveText([
    // The Matches tab carries its count once the first run answered.
    "Explain", /^Matches ?\(?2\)?$/, "Tests", "Debug", "Library", "Code", "Compare", "Chain",
  ]);
  await expect(menu.locator("[role=menuitemradio][aria-checked=true]")).toHaveText("Explain");
  const items = menu.locator("[role=menuitem]");
  await expect(items).toHaveCount(2);
  await expect(items.first()).toHaveAccessibleName("Move the panel below the text");
  await expect(items.last()).toHaveAccessibleName("Fold the side panel");
  await expect(items.last()).toContainText("Ctrl+\\");
  const menuBox = await box(menu);
  expect(menuBox.x + menuBox.width).toBeLessThanOrEqual(1280 - 8);

  await expect(menu.locator("[role=menuitemradio]").first()).toBeFocused();
  await page.keyboard.press("ArrowUp");
  await expect(menu.locator("[role=menuitem]").last()).toBeFocused();
  await page.keyboard.press("Escape");
  await expect(menu).toBeHidden();
  await expect(more).toBeFocused();

  await more.click();
  await menu.getByRole("menuitemradio", { name: "Chain" }).click();
  await expect(menu).toBeHidden();
  await expect(tab(page, "pipeline")).toBeVisible();
  await expect(tab(page, "pipeline")).toHaveAttribute("aria-selected", "true");
  await expect(body(page, "pipeline")).toBeVisible();

  // Wide again: everything comes back.
  await page.evaluate(() => localStorage.setItem("quilvex:layout:side", JSON.stringify({ width: 900 })));
  await page.reload();
  await expect(page.locator("#side-strip")).not.toHaveClass(/compact/);
  await expect(page.locator("#side-strip .overflowed")).toHaveCount(0);
});

test("the page's own tooltip replaces the system's, by pointer and by keyboard", async ({ page }) => {
  const toggle = page.locator("#side-toggle");
  const tooltip = page.locator(".tooltip");
  await toggle.hover();
  await expect(tooltip).toBeVisible();
  await expect(tooltip).toHaveText("Fold the side panel (Ctrl+\\)");
  // The system's tooltip has nothing to show while ours does.
  await expect(toggle).not.toHaveAttribute("title");
  const tip = await box(tooltip);
  const button = await box(toggle);
  expect(tip.y).toBeCloseTo(button.y + button.height + 7, 0);
  expect(tip.x + tip.width).toBeLessThanOrEqual(1280 - 8 + 0.5);

  // A new text while shown is shown at once.
  await page.evaluate(() => (document.getElementById("side-toggle")!.title = "Something else"));
  await expect(tooltip).toHaveText("Something else");
  await expect(toggle).not.toHaveAttribute("title");

  // Leaving gives the element its title back; a key or a click hides the tooltip.
  await page.mouse.move(5, 400);
  await expect(tooltip).toBeHidden();
  await expect(toggle).toHaveAttribute("title", "Something else");
  await page.locator("#side-position").hover();
  await expect(tooltip).toHaveText("Move the panel below the text");
  await page.keyboard.press("a");
  await expect(tooltip).toBeHidden();
  await page.mouse.move(5, 400);
  await page.locator("#side-more").hover();
  await expect(tooltip).toHaveText("Every tab, and the panel's buttons");
  await page.mouse.down();
  await expect(tooltip).toBeHidden();
  await page.mouse.up();
  await page.keyboard.press("Escape");

  // The keyboard: a visible focus shows it, Escape hides it.
  await page.mouse.move(5, 400);
  await page.locator("#side-position").focus();
  await page.keyboard.press("Shift+Tab");
  await page.keyboard.press("Tab");
  await expect(tooltip).toBeVisible();
  await expect(tooltip).toHaveText("Move the panel below the text");
  await page.keyboard.press("Escape");
  await expect(tooltip).toBeHidden();
});

test("an element with no name of its own is named by its tooltip while it shows", async ({ page }) => {
  await page.evaluate(() => {
    const glyph = document.createElement("button");
    glyph.id = "glyph-only";
    glyph.textContent = "⋯";
    glyph.title = "More things";
    const named = document.createElement("button");
    named.id = "named";
    named.textContent = "Copy";
    named.title = "Copy the result";
    document.body.prepend(glyph, named);
  });
  const tooltip = page.locator(".tooltip");
  const glyph = page.locator("#glyph-only");
  await glyph.hover();
  await expect(tooltip).toHaveText("More things");
  await expect(glyph).toHaveAttribute("aria-label", "More things");
  await expect(glyph).toHaveAttribute("aria-describedby", "tooltip");

  // From one element to the next the tooltip moves without the wait, and the first is as it was.
  await page.locator("#named").hover();
  await expect(tooltip).toHaveText("Copy the result", { timeout: 250 });
  await expect(page.locator("#named")).not.toHaveAttribute("aria-label");
  await expect(glyph).not.toHaveAttribute("aria-label");
  await expect(glyph).not.toHaveAttribute("aria-describedby");
  await expect(glyph).toHaveAttribute("title", "More things");
});

test("no serious accessibility faults in the side panel, in either theme", async ({ page }) => {
  for (const theme of ["light", "dark"]) {
    await page.evaluate((t) => document.documentElement.setAttribute("data-theme", t), theme);
    const results = await new AxeBuilder({ page }).include("#side").include("#side-splitter").analyze();
    const serious = results.violations.filter((v) => v.impact === "serious" || v.impact === "critical");
    expect(serious.map((v) => `${theme}: ${v.id}: ${v.nodes.map((n) => n.target).join(", ")}`)).toEqual([]);
  }
});
