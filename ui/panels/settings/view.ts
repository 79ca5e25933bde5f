// The settings dialog's DOM: a modal <dialog> with a tab strip and one panel
// of rows per tab. Every row is built once; which rows and tabs show follows
// the row environment, and the values follow the state.
import type { Action } from "../../model/actions";
import type { Settings, Theme } from "../../model/settings";
import {
  type ChoiceRow,
  choiceAction,
  choiceValue,
  DEFAULT_LISTS,
  everyRow,
  type ListKey,
  type ListRow,
  listEdited,
  listText,
  offersReset,
  type RowEnvironment,
  SETTINGS_TABS,
  type SettingsTab,
  sameList,
  settingsRows,
  shownTab,
  tabAfterKey,
  visibleTabs,
} from "./model";

export interface SettingsSlice {
  settings: Settings;
  theme: Theme;
}

export interface SettingsDialogDeps {
  dispatch(action: Action): void;
  /** The tab last shown, as stored. */
  storedTab(): SettingsTab;
  storeTab(tab: SettingsTab): void;
}

const LIST_LINES = 6;

/** `skipFileTypes` → `skip-file-types`, for element ids. */
const idPart = (key: string) => key.replace(/[A-Z]/g, (letter) => `-${letter.toLowerCase()}`);

function make<K extends keyof HTMLElementTagNameMap>(
  tag: K,
  attributes: Record<string, string> = {},
  ...children: (Node | string)[]
): HTMLElementTagNameMap[K] {
  const element = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) element.setAttribute(name, value);
  element.append(...children);
  return element;
}

interface ChoiceRowView {
  row: ChoiceRow;
  element: HTMLElement;
  select: HTMLSelectElement;
}

interface ListRowView {
  row: ListRow;
  element: HTMLElement;
  textarea: HTMLTextAreaElement;
  reset: HTMLButtonElement;
}

export class SettingsDialog {
  readonly element: HTMLDialogElement;
  private readonly tabButtons = new Map<SettingsTab, HTMLButtonElement>();
  private readonly tabPanels = new Map<SettingsTab, HTMLElement>();
  private readonly choices: ChoiceRowView[] = [];
  private readonly lists: ListRowView[] = [];
  private environment: RowEnvironment = { updatesOffered: false, emacsVersion: null };
  private tabs: SettingsTab[] = [];
  private tab: SettingsTab = "general";
  private slice: SettingsSlice | null = null;
  private returnFocus: HTMLElement | null = null;
  /** Where the last press began: a click counts as on the backdrop only when it also began there. */
  private pressedOnBackdrop = false;

  constructor(
    parent: HTMLElement,
    private readonly deps: SettingsDialogDeps,
  ) {
    const title = make("h2", { id: "settings-title" }, "Settings");
    const close = make("button", { type: "button", class: "settings-close", "aria-label": "Close settings" }, "×");
    close.addEventListener("click", () => this.close());
    const tabList = make("div", { role: "tablist", class: "settings-tabs", "aria-label": "Settings" });
    const frame = make("div", { class: "settings-frame" }, make("header", { class: "settings-head" }, title, close), tabList);

    for (const { id, label } of SETTINGS_TABS) {
      const button = make(
        "button",
        { type: "button", role: "tab", id: `settings-tab-${id}`, "aria-controls": `settings-panel-${id}` },
        label,
      );
      button.addEventListener("click", () => this.selectTab(id, false));
      tabList.append(button);
      this.tabButtons.set(id, button);
      const panel = make("div", {
        role: "tabpanel",
        id: `settings-panel-${id}`,
        class: "settings-panel",
        "aria-labelledby": button.id,
      });
      panel.append(make("div", { class: "settings-rows" }));
      frame.append(panel);
      this.tabPanels.set(id, panel);
    }
    tabList.addEventListener("keydown", (event) => {
      const next = tabAfterKey(event.key, this.tab, this.tabs);
      if (next === null) return;
      event.preventDefault();
      this.selectTab(next, true);
    });

    for (const row of everyRow("")) {
      const rows = this.tabPanels.get(row.tab)?.querySelector(".settings-rows");
      rows?.append(row.kind === "choice" ? this.choiceRow(row) : this.listRow(row));
    }

    this.element = make("dialog", { id: "settings-dialog", class: "settings-dialog", "aria-labelledby": title.id }, frame);
    // The frame fills the dialog, so a press whose target is the dialog itself is on the backdrop.
    this.element.addEventListener("pointerdown", (event) => {
      this.pressedOnBackdrop = event.target === this.element;
    });
    this.element.addEventListener("click", (event) => {
      if (event.target === this.element && this.pressedOnBackdrop) this.close();
      this.pressedOnBackdrop = false;
    });
    this.element.addEventListener("close", () => {
      const target = this.returnFocus;
      this.returnFocus = null;
      if (target?.isConnected) target.focus();
    });
    parent.append(this.element);
    this.showRows();
  }

  get isOpen(): boolean {
    return this.element.open;
  }

  open(): void {
    if (this.element.open) return;
    const active = document.activeElement;
    this.returnFocus = active instanceof HTMLElement && active !== document.body ? active : null;
    if (this.slice) this.showValues(this.slice, null);
    const tab = shownTab(this.deps.storedTab(), this.tabs);
    if (tab) this.selectTab(tab, false, false);
    this.element.showModal();
    this.tabButtons.get(this.tab)?.focus();
  }

  close(): void {
    // Closing takes the focus away, so a list being edited is applied first.
    if (this.element.open) this.element.close();
  }

  /** Shows the rows this computer has: the Updates and Emacs rows come and go. */
  setEnvironment(environment: RowEnvironment): void {
    this.environment = environment;
    const emacs = this.choices.find((view) => view.row.key === "emacsEngine");
    const installed = emacs?.select.querySelector<HTMLOptionElement>('option[value="installed"]');
    const offered = settingsRows(environment).find((row) => row.key === "emacsEngine");
    if (installed && offered?.kind === "choice") installed.textContent = offered.choices[0].text;
    this.showRows();
  }

  update(slice: SettingsSlice): void {
    const previous = this.slice;
    this.slice = slice;
    this.showValues(slice, previous);
  }

  destroy(): void {
    this.close();
    this.element.remove();
  }

  private showRows(): void {
    const rows = settingsRows(this.environment);
    const shown = new Set(rows.map((row) => row.key));
    for (const view of [...this.choices, ...this.lists]) view.element.hidden = !shown.has(view.row.key);
    this.tabs = visibleTabs(rows);
    for (const [id, button] of this.tabButtons) button.hidden = !this.tabs.includes(id);
    const tab = shownTab(this.tab, this.tabs);
    if (tab) this.selectTab(tab, false, false);
  }

  private showValues(slice: SettingsSlice, previous: SettingsSlice | null): void {
    for (const { row, select } of this.choices) select.value = choiceValue(row.key, slice.settings, slice.theme);
    for (const { row, textarea, reset } of this.lists) {
      const list = slice.settings[row.key];
      if (!previous || !sameList(previous.settings[row.key], list)) textarea.value = listText(list);
      reset.hidden = !offersReset(row.key, list);
    }
  }

  /** Shows `tab`; `focus` moves the focus onto its button, `remember` stores it as the tab last shown. */
  private selectTab(tab: SettingsTab, focus: boolean, remember = true): void {
    this.tab = tab;
    for (const [id, button] of this.tabButtons) {
      const selected = id === tab;
      button.setAttribute("aria-selected", String(selected));
      button.tabIndex = selected ? 0 : -1;
      const panel = this.tabPanels.get(id);
      if (panel) panel.hidden = !selected;
    }
    if (focus) this.tabButtons.get(tab)?.focus();
    if (remember) this.deps.storeTab(tab);
  }

  private choiceRow(row: ChoiceRow): HTMLElement {
    const id = `setting-${idPart(row.key)}`;
    const select = make("select", { id, "aria-describedby": `${id}-hint` });
    for (const { value, text } of row.choices) select.append(make("option", { value }, text));
    select.addEventListener("change", () => {
      const action = choiceAction(row, select.value);
      if (action) this.deps.dispatch(action);
    });
    const element = make(
      "div",
      { class: "settings-row choice", "data-key": row.key },
      make("label", { for: id }, row.label),
      select,
      make("p", { class: "settings-hint", id: `${id}-hint` }, row.hint),
    );
    this.choices.push({ row, element, select });
    return element;
  }

  private listRow(row: ListRow): HTMLElement {
    const id = `setting-${idPart(row.key)}`;
    const textarea = make("textarea", {
      id,
      rows: String(LIST_LINES),
      spellcheck: "false",
      autocomplete: "off",
      "aria-describedby": `${id}-hint`,
    });
    const reset = make("button", { type: "button", class: "settings-reset" }, "Reset");
    textarea.addEventListener("blur", () => this.applyList(row.key, textarea));
    reset.addEventListener("click", () => {
      this.deps.dispatch({ type: "settingsChanged", settings: { [row.key]: DEFAULT_LISTS[row.key] } });
      // The button hides itself; the list it filled keeps the focus in the dialog.
      textarea.focus();
    });
    const element = make(
      "div",
      { class: "settings-row list", "data-key": row.key },
      make("div", { class: "settings-row-head" }, make("label", { for: id }, row.label), reset),
      textarea,
      make("p", { class: "settings-hint", id: `${id}-hint` }, row.hint),
    );
    this.lists.push({ row, element, textarea, reset });
    return element;
  }

  private applyList(key: ListKey, textarea: HTMLTextAreaElement): void {
    if (!this.slice) return;
    const { list, action } = listEdited(key, textarea.value, this.slice.settings[key]);
    if (action) this.deps.dispatch(action);
    // Unchanged as a list, the text may still differ (blank lines, spaces): show the list as kept.
    else textarea.value = listText(list);
  }
}
