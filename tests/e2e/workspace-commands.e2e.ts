// New and its undo, the keys that act anywhere, files and projects dropped on
// the text, and the title of an edited project — in Chromium against
// quilvex-serve.
import { expect, type Page, test } from "@playwright/test";
import { fill } from "./editors";

const pattern = (page: Page) => page.locator("#pattern-editor .cm-content");
const text = (page: Page) => page.locator("#text-editor .cm-content");
const label = (page: Page) => page.locator("#text-file");
/** An editor's text; an empty editor shows only its placeholder. */
const editorText = (page: Page, editor: "pattern" | "text" | "replace") =>
  page
    .locator(`#${editor}-editor .cm-content`)
    .evaluate((element) =>
      Array.from(element.querySelectorAll(".cm-line"), (line) =>
        line.querySelector(".cm-placeholder") ? "" : (line.textContent ?? ""),
      ).join("\n"),
    );

/** Drops a file with these bytes on the test text, as a file manager would. */
async function drop(page: Page, name: string, bytes: number[] | string) {
  await text(page).evaluate(
    (element, [fileName, content]) => {
      const data = new DataTransfer();
      const body = typeof content === "string" ? content : new Uint8Array(content);
      data.items.add(new File([body], fileName));
      element.dispatchEvent(new DragEvent("drop", { dataTransfer: data, bubbles: true, cancelable: true }));
    },
    [name, bytes] as const,
  );
}

const project = (fields: Record<string, unknown> = {}) =>
  JSON.stringify(
    { format: "quilvex-project", version: 1, flavor: "pcre2", pattern: "b(a)r", flags: "g", text: "bar baz bar\n", ...fields },
    null,
    2,
  ) + "\n";

test.beforeEach(async ({ page }) => {
  await page.goto("/");
  await expect(page.locator("#status")).toContainText("ms");
});

test("New empties the workspace, Undo in its notice brings it back, and typing ends the offer", async ({ page }) => {
  await fill(page, "pattern", "fo+");
  await page.locator("#replace-toggle").click();
  await fill(page, "replace", "<$&>");
  await page.locator("#new-workspace").click();
  await expect.poll(() => editorText(page, "pattern")).toBe("");
  await expect.poll(() => editorText(page, "text")).toBe("");
  await expect(page.locator("#replace-row")).toBeHidden();
  await expect(page.locator(".toast")).toContainText("Started over.");
  await expect(page.locator("#undo")).toHaveAttribute("title", "Undo New: bring back what was there (Ctrl+Z)");
  await expect(page.locator("#redo")).toBeDisabled();

  await page.locator(".toast button", { hasText: "Undo" }).click();
  await expect(pattern(page)).toHaveText("fo+");
  await expect(page.locator("#replace-editor .cm-content")).toHaveText("<$&>");
  await expect(text(page)).toContainText("fooo");
  await expect(page.locator("#status")).toHaveText(/^2 matches/);

  // New again, then a typed character: the offer and its notice are gone.
  await page.keyboard.press("Control+n");
  await expect(page.locator(".toast")).toContainText("Started over.");
  await pattern(page).click();
  await page.keyboard.type("x");
  await expect(page.locator(".toast")).toHaveCount(0);
  await expect(page.locator("#undo")).toHaveAttribute("title", "Undo in the pattern (Ctrl+Z)");
});

test("Ctrl+Z outside the editors undoes in the editor last used, and Shift+Ctrl+Z redoes", async ({ page }) => {
  await pattern(page).click();
  await page.keyboard.press("End");
  await page.keyboard.type("o");
  await expect(pattern(page)).toHaveText("fo{2,}o");
  await page.locator("#find-mode").focus();
  await page.keyboard.press("Control+z");
  await expect(pattern(page)).toHaveText("fo{2,}");
  await page.locator("#find-mode").focus();
  await page.keyboard.press("Control+Shift+Z");
  await expect(pattern(page)).toHaveText("fo{2,}o");
});

test("a file dropped on the text opens, a binary one is refused and the text stays", async ({ page }) => {
  await drop(page, "notes.txt", "one two\nthree fooo\n");
  await expect(text(page)).toContainText("three fooo");
  await expect(label(page)).toHaveText("notes.txt · 19 B");
  await expect(page.locator("#status")).toHaveText(/^1 match/);
  await fill(page, "text", "one two\nthree fooo\nfoo\n");
  await expect(label(page)).toHaveText("notes.txt · 19 B · edited");

  await drop(page, "picture.png", [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13]);
  await expect(label(page)).toHaveText("picture.png looks like a binary file, not text.");
  await expect(label(page)).toHaveClass(/error/);
  await expect(text(page)).toContainText("three fooo");
});

test("a dropped project opens with its flavor and text; edits mark the title until typed back", async ({ page }) => {
  await drop(page, "work.quilvex", project());
  await expect(page.locator("#flavor")).toHaveValue("pcre2");
  await expect(pattern(page)).toHaveText("b(a)r");
  await expect(page.locator("#status")).toHaveText(/^2 matches/);
  const title = page.locator("#doc-title");
  await expect(title).toHaveText("work.quilvex");
  await expect(page).toHaveTitle("work.quilvex");

  await pattern(page).click();
  await page.keyboard.press("End");
  await page.keyboard.type("!");
  await expect(title).toHaveText("work.quilvex · Edited");
  await expect(page).toHaveTitle("work.quilvex — Edited");
  await page.keyboard.press("Backspace");
  await expect(title).toHaveText("work.quilvex");

  // A project that can't be saved here says why, and stays edited.
  await page.keyboard.type("?");
  await page.keyboard.press("Control+s");
  await expect(label(page)).toHaveText(/^Couldn’t save the project: /);
  await expect(title).toHaveText("work.quilvex · Edited");
});

test("a damaged or newer project is refused in the text label and nothing changes", async ({ page }) => {
  for (const [file, message] of [
    [project({ version: 2 }), "Couldn’t open new.quilvex: This project was saved by a newer Quilvex; update to open it."],
    [project({ flags: "gq" }), "Couldn’t open new.quilvex: This Quilvex project is damaged: PCRE2 has no flag q."],
    ["not json", "Couldn’t open new.quilvex: This isn’t a Quilvex project: it isn’t JSON."],
  ]) {
    await drop(page, "new.quilvex", file);
    await expect(label(page)).toHaveText(message);
    await expect(pattern(page)).toHaveText("fo{2,}");
  }
});

test("leaving an edited project asks first; Cancel keeps it, Don’t Save goes on", async ({ page }) => {
  await drop(page, "work.quilvex", project());
  await expect(page.locator("#doc-title")).toHaveText("work.quilvex");
  await fill(page, "pattern", "changed");
  await page.locator("#new-workspace").click();
  const dialog = page.locator("#leave-dialog");
  await expect(dialog).toContainText("Do you want to save the changes you made to “work.quilvex”?");
  await expect(dialog.getByRole("button", { name: "Save", exact: true })).toBeFocused();
  await dialog.getByRole("button", { name: "Cancel" }).click();
  await expect(dialog).toHaveCount(0);
  await expect(pattern(page)).toHaveText("changed");

  await page.locator("#new-workspace").click();
  await page.locator("#leave-dialog").getByRole("button", { name: "Don’t Save" }).click();
  await expect.poll(() => editorText(page, "pattern")).toBe("");
  await expect(page.locator("#doc-title")).toBeHidden();
});

test("the project and its edited state survive a reload", async ({ page }) => {
  await drop(page, "kept.quilvex", project());
  await expect(page.locator("#doc-title")).toHaveText("kept.quilvex");
  await page.waitForTimeout(400);
  await page.reload();
  await expect(page.locator("#doc-title")).toHaveText("kept.quilvex");
  await fill(page, "pattern", "b");
  await page.waitForTimeout(400);
  await page.reload();
  await expect(page.locator("#doc-title")).toHaveText("kept.quilvex · Edited");
});

test("the escapes switch shows off while a flavor's replacement fixes its escapes, and comes back on", async ({ page }) => {
  await page.locator("#replace-toggle").click();
  const escapes = page.locator("#replace-escapes");
  await escapes.click();
  await expect(escapes).toHaveAttribute("aria-pressed", "true");
  await page.locator("#flavor").selectOption("python");
  await expect(escapes).toBeDisabled();
  await expect(escapes).toHaveAttribute("aria-pressed", "false");
  await page.locator("#flavor").selectOption("javascript");
  await expect(escapes).toHaveAttribute("aria-pressed", "true");
});

test("a dropped file or project too large to open is refused by its size, and the text stays", async ({ page }) => {
  for (const [name, mebibytes, message] of [
    ["big.txt", 51, "big.txt is 51.0 MB; files up to 50.0 MB can be opened."],
    ["big.quilvex", 61, "big.quilvex is 61.0 MB; projects up to 60.0 MB can be opened."],
  ] as const) {
    await text(page).evaluate(
      (element, [fileName, size]) => {
        const data = new DataTransfer();
        data.items.add(new File([new ArrayBuffer(size * 1_048_576)], fileName));
        element.dispatchEvent(new DragEvent("drop", { dataTransfer: data, bubbles: true, cancelable: true }));
      },
      [name, mebibytes] as const,
    );
    await expect(label(page)).toHaveText(message);
    await expect(text(page)).toContainText("fooo");
  }
});
