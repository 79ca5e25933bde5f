// The Library tab in Chromium against quilvex-serve: saving the current
// pattern into library.json in the data folder, finding it by search and
// using it, presets with their sample, import with its refusals, export,
// and deleting with its confirmation. The tests share the server's one
// library file, so they run one after another, each from an empty library.
import AxeBuilder from "@axe-core/playwright";
import { expect, type Page, test } from "@playwright/test";
import { fill } from "./editors";
import { testToken } from "./token";

test.describe.configure({ mode: "serial" });

const panel = (page: Page) => page.locator("#library-panel");
const own = (page: Page) => panel(page).locator(".library-own");
const status = (page: Page) => panel(page).locator(".library-status");

/** Runs a host command through the page's own bridge. */
function host<T>(page: Page, command: string, args: Record<string, unknown> = {}): Promise<T> {
  return page.evaluate(
    async ([name, body]) => {
      const response = await fetch(`/ipc/${name}`, { method: "POST", body: JSON.stringify(body), headers: { "Content-Type": "text/plain" } });
      const text = await response.text();
      if (!response.ok) throw new Error(text);
      return text === "" ? null : JSON.parse(text);
    },
    [command, args] as const,
  );
}

async function libraryPath(page: Page): Promise<string> {
  const folder = await host<string>(page, "app_data_dir");
  return host<string>(page, "path_join", { parts: [folder, "library.json"] });
}

async function libraryFile(page: Page): Promise<{ patterns: { id: string; name: string }[] }> {
  return JSON.parse(await host<string>(page, "fs_read_text_file", { path: await libraryPath(page) }));
}

const exportText = (patterns: unknown[]) => JSON.stringify({ format: "quilvex-library", version: 1, patterns }, null, 2);

test.beforeEach(async ({ page }) => {
  await page.setViewportSize({ width: 1280, height: 900 });
  await page.goto("/");
  await host(page, "fs_mkdir", { path: await host<string>(page, "app_data_dir"), recursive: true });
  await host(page, "write_text_file_atomically", { path: await libraryPath(page), contents: exportText([]) });
  await page.evaluate(() => {
    localStorage.setItem("quilvex:v1", JSON.stringify({ flavor: "pcre2", pattern: "colou?r", flags: "gi", text: "Colour and color." }));
    localStorage.setItem("quilvex:library-moved", "1");
  });
  await page.reload();
  await expect(page.locator("#status")).toContainText("ms");
  await page.locator("#tab-library").click();
  await expect(own(page).locator(".library-empty")).toHaveText("Save the current pattern to reuse it later.");
});

// Other specs share the data folder: the library is left empty, not damaged.
test.afterAll(async ({ browser }) => {
  const page = await browser.newPage({ extraHTTPHeaders: { Cookie: `quilvex-token=${testToken}` } });
  await page.goto(`${test.info().project.use.baseURL}`);
  await host(page, "write_text_file_atomically", { path: await libraryPath(page), contents: exportText([]) });
  await page.close();
});

test("saves the current pattern, finds it by search and uses it", async ({ page }) => {
  const save = page.locator("#library-save");
  await expect(save).toHaveText("Save current…");
  await expect(save).toHaveAttribute("title", "Save the current pattern to your library");
  await expect(panel(page).getByRole("button", { name: "Export" })).toBeDisabled();
  await save.click();
  const dialog = page.locator("#save-dialog");
  await expect(dialog).toBeVisible();
  // A name is required: Save with only spaces keeps the dialog open.
  await page.locator("#save-name").fill("   ");
  await dialog.getByRole("button", { name: "Save" }).click();
  await expect(dialog).toBeVisible();
  await page.locator("#save-name").fill("  British or American  ");
  await page.locator("#save-description").fill(" Both spellings ");
  await page.locator("#save-with-text").check();
  await dialog.getByRole("button", { name: "Save" }).click();
  await expect(dialog).toBeHidden();

  const item = own(page).locator(".library-item");
  await expect(item).toHaveCount(1);
  await expect(item.locator(".library-name")).toHaveText("British or American");
  await expect(item.locator(".library-description")).toHaveText("Both spellings");
  await expect(item.locator(".library-pattern")).toHaveText("/colou?r/gi");
  await expect(own(page).locator(".library-where")).toContainText("library.json");
  const saved = (await libraryFile(page)).patterns;
  expect(saved).toMatchObject([{ name: "British or American", pattern: "colou?r", flags: "gi", flavor: "pcre2", sample: "Colour and color." }]);
  expect(saved[0].id).toMatch(/^user:[0-9a-z]+-[0-9a-z]{5}$/);

  await fill(page, "pattern", "something else");
  await page.locator("#flavor").selectOption("javascript");
  const search = panel(page).getByRole("searchbox", { name: "Search patterns" });
  await search.fill("AMERICAN spell");
  await expect(item).toHaveCount(1);
  await expect(panel(page).locator(".library-section")).toHaveCount(1);
  await search.fill("zebra");
  await expect(panel(page).locator(".library-nothing")).toHaveText("Nothing matches “zebra”.");
  await search.fill("email");
  await expect(own(page).locator(".library-empty")).toHaveText("None of your patterns match.");
  await search.fill("british");
  await item.locator(".library-use").click();
  await expect(page.locator("#pattern-editor .cm-content")).toHaveText("colou?r");
  await expect(page.locator("#flavor")).toHaveValue("pcre2");
  await expect(page.locator("#pattern-editor .cm-content")).toBeFocused();
  // Without "+ text" the text stays.
  await expect(page.locator("#text-editor .cm-content")).toHaveText("Colour and color.");
});

test("a preset comes with its sample and tests, and deleting asks to confirm", async ({ page }) => {
  const titles = panel(page).locator(".library-section .library-title");
  await expect(titles).toHaveText(["My patterns", "Validation", "Dates and numbers", "Text cleanup", "Logs and identifiers", "Code and markup"]);
  for (const theme of ["light", "dark"]) {
    await page.evaluate((value) => document.documentElement.setAttribute("data-theme", value), theme);
    const { violations } = await new AxeBuilder({ page }).include("#library-panel").analyze();
    expect(violations.filter((v) => v.impact === "serious" || v.impact === "critical"), theme).toEqual([]);
  }
  await page.locator("#flavor").selectOption("javascript");
  await panel(page).getByRole("searchbox").fill("uuid");
  const uuid = panel(page).locator('.library-item[data-id="preset:uuid"]');
  await uuid.getByRole("button", { name: "UUID, with its sample text" }).click();
  await expect(page.locator("#text-editor .cm-content")).toContainText("id: 3f2504e0-4f89-41d3-9a0c-0305e82c3301");
  await expect(page.locator("#test-count")).toHaveText("3/3");

  await panel(page).getByRole("searchbox").fill("");
  await page.locator("#library-save").click();
  await page.locator("#save-name").fill("Mine");
  await page.locator("#save-dialog").getByRole("button", { name: "Save" }).click();
  const mine = own(page).locator(".library-item");
  await expect(mine).toHaveCount(1);
  const remove = mine.getByRole("button", { name: "Delete" });
  await expect(remove).toHaveAttribute("title", "Delete from your library");
  await remove.click();
  await expect(mine.locator(".library-delete")).toHaveText("Confirm");
  // Unconfirmed, it disarms again.
  await expect(mine.locator(".library-delete")).toHaveText("Delete", { timeout: 5_000 });
  await mine.locator(".library-delete").click();
  await mine.locator(".library-delete").click();
  await expect(own(page).locator(".library-item")).toHaveCount(0);
  expect((await libraryFile(page)).patterns).toEqual([]);
});

test("imports with every refusal leaving the library as it was, and exports what it holds", async ({ page }) => {
  const importFile = async (name: string, contents: string) => {
    const chooser = page.waitForEvent("filechooser");
    await panel(page).getByRole("button", { name: "Import" }).click();
    await (await chooser).setFiles({ name, mimeType: "application/json", buffer: Buffer.from(contents) });
  };
  const entries = [
    { id: "user:a", name: "First", pattern: "a+", flags: "g" },
    { id: "user:b", name: "Second", pattern: "b+", flags: "g", flavor: "python", replacement: "" },
  ];
  for (const [contents, message] of [
    ["{", "That file is not valid JSON."],
    [JSON.stringify({ format: "quilvex-library" }), "This is not a Quilvex library export."],
    [exportText([...entries, { id: "user:c", name: 3, pattern: "c", flags: "" }]), "Entry 3 in this file isn’t a valid Quilvex pattern."],
  ]) {
    await importFile("bad.json", contents);
    await expect(status(page)).toHaveText(message);
    await expect(own(page).locator(".library-item")).toHaveCount(0);
  }
  expect((await libraryFile(page)).patterns).toEqual([]);

  await importFile("good.json", exportText(entries));
  await expect(status(page)).toHaveText("Imported 2 patterns.");
  await expect(own(page).locator(".library-name")).toHaveText(["First", "Second"]);
  await expect(own(page).locator(".library-replacement")).toHaveText(["→ (delete)"]);
  await importFile("good.json", exportText(entries));
  await expect(status(page)).toHaveText("Nothing new to import.");

  const download = page.waitForEvent("download");
  await panel(page).getByRole("button", { name: "Export" }).click();
  const file = await download;
  expect(file.suggestedFilename()).toBe("quilvex-library.json");
  const exported = await (await file.createReadStream()).toArray();
  expect(Buffer.concat(exported).toString("utf8")).toBe(exportText(entries));
  expect((await libraryFile(page)).patterns).toEqual(entries);
});

test("a library file that can't be read is never written over", async ({ page }) => {
  const damaged = '{"patterns": [ this is not JSON';
  await host(page, "write_text_file_atomically", { path: await libraryPath(page), contents: damaged });
  await page.reload();
  await page.locator("#tab-library").click();
  await expect(status(page)).toContainText("The library file couldn’t be read (That file is not valid JSON.), so nothing is saved to it");
  await page.locator("#library-save").click();
  await page.locator("#save-name").fill("Lost?");
  await page.locator("#save-dialog").getByRole("button", { name: "Save" }).click();
  await expect(status(page)).toContainText("It’s at ");
  expect(await host<string>(page, "fs_read_text_file", { path: await libraryPath(page) })).toBe(damaged);
});

test("a preset used under another flavor comes converted to it, with the converter's notes in the bar", async ({ page }) => {
  await page.locator("#flavor").selectOption("python");
  await panel(page).getByRole("searchbox").fill("ISO date");
  await panel(page).locator('.library-item[data-id="preset:iso-date"]').locator(".library-use").click();
  await expect(page.locator("#flavor")).toHaveValue("python");
  await expect(page.locator("#pattern-editor .cm-content")).toContainText("(?P<year>\\d{4})");
  await expect(page.locator("#replace-editor .cm-content")).toHaveText("\\g<day>/\\g<month>/\\g<year>");
  // Nothing differs once Python's ASCII flag is on, so the bar stays away.
  await expect(page.locator("#convert-bar")).toBeHidden();

  await page.locator("#flavor").selectOption("dotnet");
  await panel(page).getByRole("searchbox").fill("Duplicate");
  await panel(page).locator('.library-item[data-id="preset:duplicate-words"]').locator(".library-use").click();
  await expect(page.locator("#convert-title")).toHaveText("“Duplicate words” is written for JavaScript; in .NET:");
  await expect(page.locator("#convert-notes .note-differs")).toHaveText("\\d, \\w and \\s match only ASCII in JavaScript, but any script in .NET");
});
