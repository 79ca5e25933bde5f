// The Tests tab's elements: the hint, the two sections with their rows and
// add buttons, and the detail editors under the rows that have one open. It
// knows nothing of the store: it is given what to draw and reports edits by
// their place in the lists.
import type { GroupEntry } from "../../analysis/pattern";
import { TEST_STRING_LENGTH, type TestDetail, type Tests } from "../../model/documents";
import { make } from "../../shell/dom";
import {
  type DetailField,
  editorGroups,
  FOUND_LABEL,
  FOUND_PLACEHOLDER,
  GLYPHS,
  GROUP_PLACEHOLDER,
  groupKey,
  groupLabel,
  HINT,
  type ListName,
  MORE_NAME,
  MORE_TOOLTIP,
  REMOVE_TOOLTIP,
  REPLACED_LABEL,
  REPLACED_PLACEHOLDER,
  SECTIONS,
  stringName,
  type TestVerdict,
  WHOLE_LABEL,
} from "./model";

export interface TestsViewEvents {
  edit(list: ListName, index: number, text: string): void;
  /** Enter in a string's field: a new string after it. */
  insertAfter(list: ListName, index: number): void;
  add(list: ListName): void;
  remove(list: ListName, index: number): void;
  toggleDetail(index: number): void;
  editDetail(index: number, field: DetailField): void;
}

/** What takes the focus once the lists are drawn again. */
export type FocusTarget =
  | { part: "string" | "more"; list: ListName; index: number }
  | { part: "add"; list: ListName };

export interface TestsDrawing {
  tests: Tests;
  /** Per should-match string: its editor is open. */
  open: readonly boolean[];
  groups: readonly GroupEntry[];
}

let nextId = 1;
const uniqueId = (stem: string) => `${stem}-${nextId++}`;

function setTooltip(element: HTMLElement, text: string): void {
  // The page's tooltip keeps the text in data-tooltip while it shows it.
  if (element.hasAttribute("data-tooltip")) element.setAttribute("data-tooltip", text);
  else element.title = text;
}

export class TestsView {
  readonly root: HTMLElement;
  private readonly lists: Record<ListName, HTMLUListElement>;
  private readonly addButtons: Record<ListName, HTMLButtonElement>;

  constructor(
    host: HTMLElement,
    private readonly events: TestsViewEvents,
  ) {
    this.root = make("div", "tests-panel");
    this.root.id = "tests-panel";
    const hint = make("p", "tests-hint", HINT);
    this.root.append(hint);
    const section = (list: ListName) => {
      const box = make("section", "tests-section");
      const title = make("h3", "tests-title", SECTIONS[list].title);
      title.id = uniqueId(`tests-${list}-title`);
      box.setAttribute("aria-labelledby", title.id);
      const rows = make("ul", "tests-list");
      rows.dataset.list = list;
      rows.setAttribute("aria-labelledby", title.id);
      const add = make("button", "tests-add", SECTIONS[list].add);
      add.type = "button";
      add.addEventListener("click", () => events.add(list));
      box.append(title, rows, add);
      this.root.append(box);
      return { rows, add };
    };
    const match = section("match");
    const noMatch = section("noMatch");
    this.lists = { match: match.rows, noMatch: noMatch.rows };
    this.addButtons = { match: match.add, noMatch: noMatch.add };
    host.replaceChildren(this.root);
  }

  /** Draws every row and open editor anew, and focuses `focus` when given. */
  draw(drawing: TestsDrawing, focus: FocusTarget | null = null): void {
    for (const list of ["match", "noMatch"] as const) {
      const rows = drawing.tests[list].map((text, index) => this.row(list, index, text, drawing));
      this.lists[list].replaceChildren(...rows);
      this.lists[list].hidden = rows.length === 0;
    }
    if (focus) this.focus(focus);
  }

  /** The status glyph of every row, should-match rows first. */
  setVerdicts(verdicts: readonly TestVerdict[], tests: Tests): void {
    const glyphs = [
      ...this.lists.match.querySelectorAll<HTMLElement>(":scope > li > .test-row > .test-status"),
      ...this.lists.noMatch.querySelectorAll<HTMLElement>(":scope > li > .test-row > .test-status"),
    ];
    // Between an edit and its redraw the rows may not be the strings judged yet.
    if (glyphs.length !== tests.match.length + tests.noMatch.length) return;
    glyphs.forEach((glyph, index) => {
      const one = verdicts[index];
      if (!one) return;
      glyph.textContent = GLYPHS[one.state];
      glyph.className = `test-status ${one.state}`;
      glyph.setAttribute("aria-label", one.tooltip);
      setTooltip(glyph, one.tooltip);
    });
  }

  /** Marks the ⋯ button of a string that has a detail. */
  setHasDetail(index: number, has: boolean): void {
    this.lists.match.querySelectorAll(":scope > li > .test-row > .test-more")[index]?.classList.toggle("has-detail", has);
  }

  focus(target: FocusTarget): void {
    if (target.part === "add") {
      this.addButtons[target.list].focus();
      return;
    }
    const selector = target.part === "string" ? ".test-string" : ".test-more";
    const rows = this.lists[target.list].querySelectorAll<HTMLElement>(`:scope > li > .test-row > ${selector}`);
    rows[target.index]?.focus();
  }

  private row(list: ListName, index: number, text: string, drawing: TestsDrawing): HTMLLIElement {
    const item = make("li", "test-item");
    const row = make("div", "test-row");
    const status = make("span", "test-status idle", GLYPHS.idle);
    status.setAttribute("role", "img");
    status.id = uniqueId("test-status");
    const field = make("input", "test-string");
    field.type = "text";
    field.value = text;
    field.maxLength = TEST_STRING_LENGTH;
    field.spellcheck = false;
    field.placeholder = SECTIONS[list].placeholder;
    field.setAttribute("aria-label", stringName(list, index));
    // Whoever reaches the field by keyboard hears its verdict with it.
    field.setAttribute("aria-describedby", status.id);
    field.addEventListener("input", () => this.events.edit(list, index, field.value));
    field.addEventListener("keydown", (event) => {
      if (event.key !== "Enter" || event.isComposing) return;
      event.preventDefault();
      this.events.insertAfter(list, index);
    });
    row.append(status, field);
    const detail = list === "match" ? (drawing.tests.details?.[index] ?? null) : null;
    if (list === "match") {
      const more = make("button", "test-more", "⋯");
      more.type = "button";
      more.title = MORE_TOOLTIP;
      more.setAttribute("aria-label", MORE_NAME);
      more.setAttribute("aria-expanded", String(drawing.open[index] ?? false));
      more.classList.toggle("has-detail", detail !== null);
      more.addEventListener("click", () => this.events.toggleDetail(index));
      row.append(more);
    } else {
      // Keeps the fields of both sections the same width.
      const space = make("span", "test-more-space");
      space.setAttribute("aria-hidden", "true");
      row.append(space);
    }
    const remove = make("button", "test-remove", "×");
    remove.type = "button";
    remove.title = REMOVE_TOOLTIP;
    remove.setAttribute("aria-label", REMOVE_TOOLTIP);
    remove.addEventListener("click", () => this.events.remove(list, index));
    row.append(remove);
    item.append(row);
    if (list === "match" && drawing.open[index]) {
      const editor = this.detailEditor(index, detail, drawing.groups);
      item.append(editor);
      row.querySelector(".test-more")?.setAttribute("aria-controls", editor.id);
    }
    return item;
  }

  private detailEditor(index: number, detail: TestDetail | null, groups: readonly GroupEntry[]): HTMLElement {
    const editor = make("div", "test-detail");
    editor.id = uniqueId("test-detail");
    editor.setAttribute("role", "group");
    editor.setAttribute("aria-label", `${MORE_NAME}: ${stringName("match", index)}`);

    const whole = make("label", "test-whole");
    const box = make("input", "");
    box.type = "checkbox";
    box.checked = detail?.whole === true;
    box.addEventListener("change", () => this.events.editDetail(index, { kind: "whole", on: box.checked }));
    whole.append(box, WHOLE_LABEL);
    editor.append(whole);

    const field = (label: string, placeholder: string, value: string, change: (text: string) => DetailField) => {
      const id = uniqueId("test-field");
      const caption = make("label", "test-field-label", label);
      caption.htmlFor = id;
      const input = make("input", "test-field");
      input.id = id;
      input.type = "text";
      input.spellcheck = false;
      input.maxLength = TEST_STRING_LENGTH;
      input.placeholder = placeholder;
      input.value = value;
      input.addEventListener("input", () => this.events.editDetail(index, change(input.value)));
      editor.append(caption, input);
    };
    field(FOUND_LABEL, FOUND_PLACEHOLDER, detail?.found ?? "", (text) => ({ kind: "found", text }));
    for (const group of editorGroups(groups)) {
      const key = groupKey(group);
      field(groupLabel(group), GROUP_PLACEHOLDER, detail?.groups?.[key] ?? "", (text) => ({ kind: "group", key, text }));
    }
    field(REPLACED_LABEL, REPLACED_PLACEHOLDER, detail?.replaced ?? "", (text) => ({ kind: "replaced", text }));
    return editor;
  }
}
