// The share dialog's DOM: making a link of the workspace (two boxes, the link,
// its note, Copy link) and opening one that was pasted. It knows nothing of
// the store: it is told what to show and reports what the user did.
import { make } from "../shell/dom";
import type { ShareChoices } from "./model";

export const OPEN_PLACEHOLDER = "Paste a Quilvex link or #v1.…";

export interface ShareDialogEvents {
  /** A box changed: the link is to be made again. */
  choicesChanged(text: boolean, tests: boolean): void;
  copy(link: string): void;
  open(input: string): void;
}

export class ShareDialog {
  readonly element: HTMLDialogElement;
  private readonly textBox: HTMLInputElement;
  private readonly testsBox: HTMLInputElement;
  private readonly link: HTMLTextAreaElement;
  private readonly note: HTMLParagraphElement;
  private readonly openField: HTMLInputElement;
  private readonly openNote: HTMLParagraphElement;
  private readonly copied: HTMLSpanElement;
  private returnFocus: HTMLElement | null = null;

  constructor(parent: HTMLElement, events: ShareDialogEvents) {
    const title = make("h2", "share-title", "Share");
    title.id = "share-dialog-title";
    const close = make("button", "share-close", "×");
    close.type = "button";
    close.setAttribute("aria-label", "Close");
    close.addEventListener("click", () => this.close());
    const head = make("div", "share-head");
    head.append(title, close);

    const box = (id: string, label: string) => {
      const input = make("input", "");
      input.type = "checkbox";
      input.id = id;
      const wrap = make("label", "share-choice");
      wrap.append(input, ` ${label}`);
      input.addEventListener("change", () => events.choicesChanged(this.textBox.checked, this.testsBox.checked));
      return { input, wrap };
    };
    const text = box("share-text", "Include the test text");
    const tests = box("share-tests", "Include the test cases");
    this.textBox = text.input;
    this.testsBox = tests.input;

    this.link = make("textarea", "share-link");
    this.link.id = "share-link";
    this.link.readOnly = true;
    this.link.rows = 4;
    this.link.setAttribute("aria-label", "The link");
    this.link.addEventListener("focus", () => this.link.select());
    this.note = make("p", "share-note");
    this.note.id = "share-note";
    this.link.setAttribute("aria-describedby", this.note.id);
    const copy = make("button", "share-copy suggested", "Copy link");
    copy.type = "button";
    copy.id = "share-copy";
    copy.addEventListener("click", () => events.copy(this.link.value));
    this.copied = make("span", "share-copied");
    this.copied.setAttribute("role", "status");
    const copyRow = make("div", "share-row");
    copyRow.append(copy, this.copied);

    const makeSection = make("section", "share-section");
    const makeTitle = make("h3", "share-section-title", "Make a link");
    makeSection.append(makeTitle, text.wrap, tests.wrap, this.link, this.note, copyRow);

    const openTitle = make("h3", "share-section-title", "Open a link");
    openTitle.id = "share-open-title";
    this.openField = make("input", "share-open");
    this.openField.id = "share-open";
    this.openField.type = "text";
    this.openField.placeholder = OPEN_PLACEHOLDER;
    this.openField.spellcheck = false;
    this.openField.setAttribute("aria-labelledby", openTitle.id);
    const openButton = make("button", "share-open-button", "Open");
    openButton.type = "button";
    const submit = () => events.open(this.openField.value);
    openButton.addEventListener("click", submit);
    this.openField.addEventListener("keydown", (event) => {
      if (event.key !== "Enter") return;
      event.preventDefault();
      submit();
    });
    this.openNote = make("p", "share-open-note");
    this.openNote.id = "share-open-note";
    this.openNote.setAttribute("role", "status");
    this.openField.setAttribute("aria-describedby", this.openNote.id);
    const openRow = make("div", "share-row");
    openRow.append(this.openField, openButton);
    const openSection = make("section", "share-section");
    openSection.append(openTitle, openRow, this.openNote);

    this.element = make("dialog", "share-dialog");
    this.element.id = "share-dialog";
    this.element.setAttribute("aria-labelledby", title.id);
    const frame = make("div", "share-frame");
    frame.append(head, makeSection, openSection);
    this.element.append(frame);
    // The frame fills the dialog, so a click on the dialog itself is on the backdrop.
    this.element.addEventListener("click", (event) => {
      if (event.target === this.element) this.close();
    });
    this.element.addEventListener("close", () => {
      const target = this.returnFocus;
      this.returnFocus = null;
      if (target?.isConnected) target.focus();
    });
    parent.append(this.element);
  }

  get isOpen(): boolean {
    return this.element.open;
  }

  show(choices: ShareChoices): void {
    this.textBox.checked = choices.text.checked;
    this.textBox.disabled = choices.text.disabled;
    this.testsBox.checked = choices.tests.checked;
    this.testsBox.disabled = choices.tests.disabled;
    this.link.value = "";
    this.note.textContent = "";
    this.copied.textContent = "";
    this.openNote.textContent = "";
    if (!this.element.open) {
      this.returnFocus = document.activeElement instanceof HTMLElement ? document.activeElement : null;
      this.element.showModal();
    }
  }

  /** Puts in a link made for the current boxes, selected. */
  showLink(link: string, note: string): void {
    this.link.value = link;
    this.note.textContent = note;
    this.copied.textContent = "";
    this.link.focus();
    this.link.select();
  }

  showCopied(text: string): void {
    this.copied.textContent = text;
  }

  showOpenNote(text: string): void {
    this.openNote.textContent = text;
  }

  clearOpen(): void {
    this.openField.value = "";
    this.openNote.textContent = "";
  }

  close(): void {
    if (this.element.open) this.element.close();
  }

  destroy(): void {
    this.close();
    this.element.remove();
  }
}
