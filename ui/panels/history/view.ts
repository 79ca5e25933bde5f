// The history menu's popup: a search field, Clear all, the items and a
// footer, drawn into the overlays. It knows nothing of the store: it is given
// the history and reports what the user chose.
import type { HistoryEntry } from "../../model/history";
import {
  CLEAR_TOOLTIP,
  emptyText,
  FOOTER,
  type MenuFocus,
  menuItems,
  moveFocus,
  REMOVE_TOOLTIP,
  SEARCH_FIELD,
} from "./model";
import { make } from "../../shell/dom";

export interface HistoryMenuEvents {
  pick(entry: HistoryEntry): void;
  remove(entry: HistoryEntry): void;
  clear(): void;
}

const GAP_PX = 6;
const MARGIN_PX = 8;

export class HistoryMenu {
  private readonly popup: HTMLElement;
  private readonly search: HTMLInputElement;
  private readonly clearButton: HTMLButtonElement;
  private readonly list: HTMLUListElement;
  private readonly empty: HTMLElement;
  private history: readonly HistoryEntry[] = [];
  private shown: HistoryEntry[] = [];

  constructor(
    overlays: HTMLElement,
    private readonly button: HTMLElement,
    private readonly events: HistoryMenuEvents,
    private readonly now: () => number = Date.now,
  ) {
    this.popup = make("div", "history-menu");
    this.popup.setAttribute("role", "dialog");
    this.popup.setAttribute("aria-label", "Pattern history");
    this.popup.hidden = true;

    const head = make("div", "history-head");
    this.search = make("input", "history-search");
    this.search.type = "search";
    this.search.placeholder = "Search history";
    this.search.setAttribute("aria-label", "Search history");
    this.search.spellcheck = false;
    this.clearButton = make("button", "history-clear", "Clear all");
    this.clearButton.type = "button";
    this.clearButton.title = CLEAR_TOOLTIP;
    head.append(this.search, this.clearButton);

    this.list = make("ul", "history-list");
    this.list.setAttribute("aria-label", "Patterns");
    this.empty = make("p", "history-empty");
    this.popup.append(head, this.list, this.empty, make("p", "history-footer", FOOTER));

    this.search.addEventListener("input", () => this.render());
    this.clearButton.addEventListener("click", () => {
      this.search.focus();
      this.events.clear();
    });
    this.popup.addEventListener("keydown", (event) => this.key(event));
    this.list.addEventListener("click", (event) => this.click(event));
    document.addEventListener("pointerdown", this.outside, true);
    overlays.append(this.popup);
  }

  get isOpen(): boolean {
    return !this.popup.hidden;
  }

  /** Shows the menu under its button, with the search field empty and focused. */
  open(): void {
    this.search.value = "";
    this.popup.hidden = false;
    this.button.setAttribute("aria-expanded", "true");
    this.render();
    this.place();
    this.search.focus();
  }

  /** Hides the menu; `refocus` gives the focus back to its button. */
  close(refocus = false): void {
    if (!this.isOpen) return;
    this.popup.hidden = true;
    this.button.setAttribute("aria-expanded", "false");
    if (refocus) this.button.focus();
  }

  setHistory(history: readonly HistoryEntry[]): void {
    this.history = history;
    if (this.isOpen) this.render();
  }

  destroy(): void {
    document.removeEventListener("pointerdown", this.outside, true);
    this.popup.remove();
  }

  private readonly outside = (event: PointerEvent): void => {
    const target = event.target as Node | null;
    if (!this.isOpen || !target || this.popup.contains(target) || this.button.contains(target)) return;
    this.close();
  };

  // Redraws the list in place; the focus stays on the same kind of control
  // of the same row, or the nearest row left, so removing walks down the list.
  private render(): void {
    const active = document.activeElement;
    const row = active instanceof HTMLElement ? active.closest<HTMLElement>(".history-item") : null;
    const focusedIndex = row ? Number(row.dataset.index) : null;
    const focusedRemove = active instanceof HTMLElement && active.classList.contains("history-remove");

    const items = menuItems(this.history, this.search.value, this.now());
    this.shown = items.map((item) => item.entry);
    this.list.replaceChildren(
      ...items.map((item, index) => {
        const li = make("li", "history-item");
        li.dataset.index = String(index);
        const pick = make("button", "history-pick");
        pick.type = "button";
        pick.append(make("span", "history-pattern", item.title));
        if (item.replacement !== null) pick.append(make("span", "history-replacement", item.replacement));
        pick.append(make("span", "history-meta", item.meta));
        const remove = make("button", "history-remove", "×");
        remove.type = "button";
        remove.title = REMOVE_TOOLTIP;
        remove.setAttribute("aria-label", item.removeLabel);
        li.append(pick, remove);
        return li;
      }),
    );
    const text = emptyText(this.history.length, items.length);
    this.empty.hidden = text === null;
    this.empty.textContent = text ?? "";
    this.clearButton.disabled = this.history.length === 0;

    if (focusedIndex !== null && this.isOpen) {
      if (items.length === 0) this.search.focus();
      else this.focusItem(Math.min(focusedIndex, items.length - 1), focusedRemove);
    }
  }

  private place(): void {
    const anchor = this.button.getBoundingClientRect();
    const width = this.popup.offsetWidth;
    const left = Math.max(MARGIN_PX, Math.min(anchor.left, window.innerWidth - width - MARGIN_PX));
    this.popup.style.left = `${left}px`;
    this.popup.style.top = `${anchor.bottom + GAP_PX}px`;
  }

  private focusItem(index: MenuFocus, remove = false): void {
    if (index === SEARCH_FIELD) {
      this.search.focus();
      return;
    }
    const row = this.list.children[index];
    row?.querySelector<HTMLElement>(remove ? ".history-remove" : ".history-pick")?.focus();
  }

  private focusedIndex(): MenuFocus | null {
    const active = document.activeElement;
    if (active === this.search) return SEARCH_FIELD;
    const row = active instanceof HTMLElement ? active.closest<HTMLElement>(".history-item") : null;
    return row && this.list.contains(row) ? Number(row.dataset.index) : null;
  }

  private key(event: KeyboardEvent): void {
    if (event.key === "Escape") {
      event.preventDefault();
      event.stopPropagation();
      this.close(true);
      return;
    }
    if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      const from = this.focusedIndex();
      if (from === null) return;
      event.preventDefault();
      this.focusItem(moveFocus(from, event.key, this.shown.length));
      return;
    }
    if (event.key === "Enter" && event.target === this.search) {
      event.preventDefault();
      const first = this.shown[0];
      if (first) this.events.pick(first);
    }
  }

  private click(event: MouseEvent): void {
    const target = event.target as HTMLElement;
    const row = target.closest<HTMLElement>(".history-item");
    const entry = row ? this.shown[Number(row.dataset.index)] : undefined;
    if (!entry) return;
    if (target.closest(".history-remove")) this.events.remove(entry);
    else if (target.closest(".history-pick")) this.events.pick(entry);
  }
}
