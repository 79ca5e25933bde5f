// Typing into the page's CodeMirror editors as a user does. Playwright's
// own fill() selects the text through the DOM and inserts at once; when
// CodeMirror has not yet read that selection it inserts at the old cursor and
// the previous text stays behind. Selecting with the editor's own key binding
// keeps its state and the DOM in step.
import { expect, type Page } from "@playwright/test";

export type EditorName = "pattern" | "text" | "replace";

// Longer texts may be rendered in part, so only short ones are read back.
const checkedLength = 2_000;

export async function fill(page: Page, editor: EditorName, value: string): Promise<void> {
  const content = page.locator(`#${editor}-editor .cm-content`);
  await content.focus();
  await page.keyboard.press("ControlOrMeta+A");
  if (value === "") await page.keyboard.press("Delete");
  else await page.keyboard.insertText(value);
  if (value.length > checkedLength) return;
  await expect.poll(() => editorText(page, editor)).toBe(value);
}

/** What an editor shows, line by line; an empty editor's one line shows only the placeholder (short texts: long ones may be rendered in part). */
export function editorText(page: Page, editor: EditorName): Promise<string> {
  return page.locator(`#${editor}-editor .cm-content`).evaluate((element) =>
    Array.from(element.querySelectorAll(".cm-line"), (line) =>
      line.querySelector(".cm-placeholder") ? "" : (line.textContent ?? ""),
    ).join("\n"),
  );
}
