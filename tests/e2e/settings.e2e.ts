// The settings dialog and the theme, in Chromium against quilvex-serve: what
// the user chooses applies at once and is there again after a reload.
import AxeBuilder from "@axe-core/playwright";
import { expect, type Page, test } from "@playwright/test";

const dialog = (page: Page) => page.getByRole("dialog", { name: "Settings" });
const tab = (page: Page, name: string) => dialog(page).getByRole("tab", { name });
const root = (page: Page) => page.locator("html");
const editorScale = (page: Page) =>
  page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue("--editor-scale").trim());
// The page's tooltips hold the text in `data-tooltip` while the pointer rests on the element.
const tooltip = (page: Page, selector: string) =>
  page.locator(selector).evaluate((element) => element.getAttribute("title") ?? element.getAttribute("data-tooltip"));
const stored = (page: Page, key: string) => page.evaluate((k) => localStorage.getItem(k), key);

async function openSettings(page: Page) {
  await page.locator("#settings-button").click();
  await expect(dialog(page)).toBeVisible();
}

test.beforeEach(async ({ page }) => {
  await page.goto("/");
  await expect(page.locator("#status")).toContainText("ms");
});

test("text size, side panel and theme apply at once and survive a reload", async ({ page }) => {
  await openSettings(page);
  await expect(tab(page, "General")).toHaveAttribute("aria-selected", "true");
  await expect(dialog(page).getByLabel("Text size")).toHaveValue("medium");

  await dialog(page).getByLabel("Text size").selectOption({ label: "Large" });
  await dialog(page).getByLabel("Side panel").selectOption({ label: "Below the text" });
  await dialog(page).getByLabel("Theme", { exact: true }).selectOption({ label: "Dark" });
  expect(await editorScale(page)).toBe("1.15");
  await expect(root(page)).toHaveAttribute("data-theme", "dark");
  await expect(page.locator("#theme")).toHaveAccessibleName("Theme: dark");
  await expect(page.locator("body")).toHaveCSS("background-color", "rgb(36, 36, 36)");

  await page.reload();
  await expect(page.locator("#status")).toContainText("ms");
  await expect(root(page)).toHaveAttribute("data-theme", "dark");
  expect(await editorScale(page)).toBe("1.15");
  expect(JSON.parse((await stored(page, "quilvex:settings")) ?? "{}")).toMatchObject({ textSize: "large", side: "below" });
  await openSettings(page);
  await expect(dialog(page).getByLabel("Text size")).toHaveValue("large");
  await expect(dialog(page).getByLabel("Side panel")).toHaveValue("below");
  await expect(dialog(page).getByLabel("Theme", { exact: true })).toHaveValue("dark");
});

test("the tabs move with the arrow keys, Home and End, and the last one shown comes back", async ({ page }) => {
  await openSettings(page);
  await expect(tab(page, "General")).toBeFocused();
  const moves: [string, string][] = [
    ["ArrowRight", "Flavors"],
    ["ArrowRight", "Files"],
    ["ArrowRight", "General"],
    ["ArrowLeft", "Files"],
    ["Home", "General"],
    ["End", "Files"],
  ];
  for (const [key, name] of moves) {
    await page.keyboard.press(key);
    await expect(tab(page, name)).toBeFocused();
    await expect(tab(page, name)).toHaveAttribute("aria-selected", "true");
  }
  await expect(dialog(page).getByLabel("Skipped folders")).toBeVisible();
  await expect(dialog(page).getByLabel("Text size")).toBeHidden();

  await page.keyboard.press("Escape");
  await expect(dialog(page)).toBeHidden();
  await expect(page.locator("#settings-button")).toBeFocused();

  await page.reload();
  await openSettings(page);
  await expect(tab(page, "Files")).toHaveAttribute("aria-selected", "true");
  await expect(tab(page, "Files")).toBeFocused();
});

test("the close button and a click on the backdrop close the dialog", async ({ page }) => {
  await openSettings(page);
  await dialog(page).getByRole("button", { name: "Close settings" }).click();
  await expect(dialog(page)).toBeHidden();

  await openSettings(page);
  // A click inside the dialog keeps it open; one beside it, on the backdrop, closes it.
  await dialog(page).getByRole("heading", { name: "Settings" }).click();
  await expect(dialog(page)).toBeVisible();
  await page.mouse.click(5, 5);
  await expect(dialog(page)).toBeHidden();
});

test("a list is applied when it loses the focus, and Reset brings back the default", async ({ page }) => {
  await openSettings(page);
  await tab(page, "Files").click();
  const folders = dialog(page).getByLabel("Skipped folders");
  const reset = dialog(page).locator('[data-key="skipFolders"]').getByRole("button", { name: "Reset" });
  await expect(folders).toHaveValue(/^node_modules\n\.git\n/);
  await expect(reset).toBeHidden();

  await folders.fill("  out/\n\nout\ncache//\n");
  await expect(reset).toBeHidden();
  await dialog(page).getByLabel("Skipped file types").focus();
  await expect(folders).toHaveValue("out\ncache");
  await expect(reset).toBeVisible();
  expect(JSON.parse((await stored(page, "quilvex:settings")) ?? "{}").skipFolders).toEqual(["out", "cache"]);

  await page.reload();
  await openSettings(page);
  await expect(folders).toHaveValue("out\ncache");
  await reset.click();
  await expect(folders).toHaveValue(/^node_modules\n\.git\n/);
  await expect(reset).toBeHidden();
  await expect(folders).toBeFocused();
});

test("the theme button cycles system, light and dark, with the Theme row following", async ({ page }) => {
  const button = page.locator("#theme");
  await expect(button).toHaveAccessibleName("Theme: follows the system");
  expect(await tooltip(page, "#theme")).toBe("Theme: follows the system (click to change)");
  await expect(root(page)).not.toHaveAttribute("data-theme", /.*/);

  await button.click();
  await expect(button).toHaveAccessibleName("Theme: light");
  expect(await tooltip(page, "#theme")).toBe("Theme: light (click to change)");
  await expect(root(page)).toHaveAttribute("data-theme", "light");
  expect(await stored(page, "quilvex:theme")).toBe("light");

  await button.click();
  await expect(button).toHaveAccessibleName("Theme: dark");
  await expect(root(page)).toHaveAttribute("data-theme", "dark");
  await openSettings(page);
  await expect(dialog(page).getByLabel("Theme", { exact: true })).toHaveValue("dark");
  await page.keyboard.press("Escape");

  await button.click();
  await expect(button).toHaveAccessibleName("Theme: follows the system");
  await expect(root(page)).not.toHaveAttribute("data-theme", /.*/);
  expect(await stored(page, "quilvex:theme")).toBeNull();
});

test("the system's dark mode darkens the page unless the light theme is chosen", async ({ page }) => {
  await page.emulateMedia({ colorScheme: "dark" });
  await expect(page.locator("body")).toHaveCSS("background-color", "rgb(36, 36, 36)");
  await page.locator("#theme").click();
  await expect(page.locator("body")).toHaveCSS("background-color", "rgb(250, 250, 250)");
});

test("the desktop window hides the Settings and Theme buttons", async ({ page }) => {
  await expect(page.locator("#settings-button")).toBeVisible();
  await page.evaluate(() => document.documentElement.classList.add("desktop"));
  await expect(page.locator("#settings-button")).toBeHidden();
  await expect(page.locator("#theme")).toBeHidden();
});

for (const theme of ["light", "dark"] as const) {
  test(`the open dialog has no serious accessibility violations in the ${theme} theme`, async ({ page }) => {
    await page.emulateMedia({ colorScheme: theme });
    await openSettings(page);
    await dialog(page).getByLabel("Theme", { exact: true }).selectOption(theme);
    await expect(root(page)).toHaveAttribute("data-theme", theme);
    for (const name of ["General", "Flavors", "Files"]) {
      await tab(page, name).click();
      const results = await new AxeBuilder({ page }).include("#settings-dialog").analyze();
      const serious = results.violations
        .filter((violation) => violation.impact === "serious" || violation.impact === "critical")
        .map((violation) => `${name}: ${violation.id}: ${violation.nodes.map((node) => node.target.join(" ")).join(", ")}`);
      expect(serious).toEqual([]);
    }
  });
}
