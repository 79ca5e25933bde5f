// The dialog that saves the current pattern to the library: a name
// (required), a description and whether to include the test text.
import { make } from "../../shell/dom";
import type { SaveChoices } from "./model";

export interface SaveDialogAnswer {
  name: string;
  description: string;
  withText: boolean;
}

export class SaveDialog {
  readonly element: HTMLDialogElement;
  private readonly name: HTMLInputElement;
  private readonly description: HTMLInputElement;
  private readonly withText: HTMLInputElement;
  private answer: ((choice: SaveDialogAnswer | null) => void) | null = null;
  private returnFocus: HTMLElement | null = null;

  constructor(parent: HTMLElement) {
    const title = make("h2", "save-title", "Save to your library");
    title.id = "save-dialog-title";
    const field = (label: string, id: string, required: boolean) => {
      const input = make("input", "save-field");
      input.type = "text";
      input.id = id;
      input.required = required;
      const wrap = make("label", "save-row");
      wrap.htmlFor = id;
      wrap.append(make("span", "save-label", label), input);
      return { input, wrap };
    };
    const name = field("Name", "save-name", true);
    const description = field("Description (optional)", "save-description", false);
    this.name = name.input;
    this.description = description.input;
    this.withText = make("input", "");
    this.withText.type = "checkbox";
    this.withText.id = "save-with-text";
    const withTextRow = make("label", "save-check");
    withTextRow.append(this.withText, " Include the test text");
    const cancel = make("button", "", "Cancel");
    cancel.type = "button";
    cancel.addEventListener("click", () => this.finish(null));
    const save = make("button", "suggested", "Save");
    save.type = "submit";
    const buttons = make("div", "modal-buttons");
    buttons.append(cancel, save);
    const form = make("form", "save-form");
    form.method = "dialog";
    form.append(title, name.wrap, description.wrap, withTextRow, buttons);
    form.addEventListener("submit", (event) => {
      event.preventDefault();
      if (this.name.value.trim() === "") {
        this.name.setAttribute("aria-invalid", "true");
        this.name.focus();
        return;
      }
      this.finish({ name: this.name.value, description: this.description.value, withText: this.withText.checked });
    });
    this.name.addEventListener("input", () => this.name.removeAttribute("aria-invalid"));
    this.element = make("dialog", "save-dialog");
    this.element.id = "save-dialog";
    this.element.setAttribute("aria-labelledby", title.id);
    this.element.append(form);
    this.element.addEventListener("cancel", (event) => {
      event.preventDefault();
      this.finish(null);
    });
    parent.append(this.element);
  }

  /** Asks for the name and the rest; null when cancelled. */
  ask(): Promise<SaveDialogAnswer | null> {
    this.answer?.(null);
    this.name.value = "";
    this.name.removeAttribute("aria-invalid");
    this.description.value = "";
    this.withText.checked = false;
    this.returnFocus = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    if (!this.element.open) this.element.showModal();
    this.name.focus();
    return new Promise((resolve) => (this.answer = resolve));
  }

  private finish(choice: SaveDialogAnswer | null): void {
    const answer = this.answer;
    this.answer = null;
    if (this.element.open) this.element.close();
    if (this.returnFocus?.isConnected) this.returnFocus.focus();
    answer?.(choice);
  }

  destroy(): void {
    this.finish(null);
    this.element.remove();
  }
}

/** The save choices of an answer, with the test text when it was asked for. */
export function saveChoices(answer: SaveDialogAnswer, text: string): SaveChoices {
  const { name, description } = answer;
  return answer.withText ? { name, description, sample: text } : { name, description };
}
