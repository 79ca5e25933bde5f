// A tree of explanation rows that links back to the text it describes:
// hovering a row reports its span, clicking selects it, the row under the
// editor's selection is marked, and a row can be dragged to move or copy its
// part. Folding is remembered per row for the session; folded rows are not
// built, and folding one rebuilds only its own entry.
import type { ExplainItem } from "../../analysis/explain";
import { forLinux } from "../../shell/shortcuts";
import { copies } from "./editor-link";
import {
  acceptsDrop,
  activeRow,
  countRows,
  type Dragged,
  dropPosition,
  EMPTY_HINT,
  encodeDragged,
  type FoldDefaults,
  foldKey,
  isFolded,
  LARGE_TREE_ROWS,
  rememberAll,
  shownGlyph,
  type Span,
  SPAN_TYPE,
  tokenText,
} from "./model";

export interface TreeCallbacks {
  /** The pointer rests on a row's part, or (null) left the tree. */
  hover(span: Span | null): void;
  select(span: Span): void;
  /** A row was dropped at `position` of the source; `copy` when Alt or Ctrl was held. */
  move(dragged: Dragged, position: number, copy: boolean): void;
}

export interface TreeOptions {
  draggable?: boolean;
  emptyHint?: string;
  /** The tree's accessible name. */
  label: string;
}

/** Nested lists this deep and deeper stop indenting further. */
const DEEP = 10;

const OPEN_TITLE = forLinux("Open (⌥-click for the whole branch)");
const FOLD_TITLE = forLinux("Fold (⌥-click for the whole branch)");

interface Built {
  item: ExplainItem;
  depth: number;
}

export class ExplainTreeView {
  private items: readonly ExplainItem[] = [];
  private source = "";
  private readonly folds = new Map<string, boolean>();
  private defaults: FoldDefaults = { large: false };
  private active: Span | null = null;
  private dragged: Dragged | null = null;
  private dropTarget: { row: HTMLElement; position: number } | null = null;
  /** What each built row stands for. */
  private rows = new WeakMap<HTMLElement, Built>();
  private readonly draggable: boolean;
  private readonly emptyHint: string;
  private readonly label: string;
  private readonly abort = new AbortController();

  constructor(
    private readonly container: HTMLElement,
    private readonly callbacks: TreeCallbacks,
    options: TreeOptions,
  ) {
    this.draggable = options.draggable ?? true;
    this.emptyHint = options.emptyHint ?? EMPTY_HINT;
    this.label = options.label;
    this.listen();
  }

  /** Shows `items`, which describe `source`. */
  render(items: readonly ExplainItem[], source: string): void {
    this.items = items;
    this.source = source;
    this.defaults = { large: countRows(items) > LARGE_TREE_ROWS };
    this.draw();
  }

  /** Marks the row of the editor's selection [from, to]. */
  markActive(from: number, to: number): void {
    this.active = { start: from, end: to };
    this.showActive(true);
  }

  expandAll(): void {
    rememberAll(this.items, this.source, false, this.folds);
    this.draw();
  }

  collapseAll(): void {
    rememberAll(this.items, this.source, true, this.folds);
    this.draw();
  }

  destroy(): void {
    this.abort.abort();
    this.container.replaceChildren();
  }

  private draw(): void {
    const focused = this.container.contains(document.activeElement);
    if (this.items.length === 0) {
      const hint = document.createElement("p");
      hint.className = "tree-empty";
      hint.textContent = this.emptyHint;
      this.container.replaceChildren(hint);
      return;
    }
    const list = document.createElement("ul");
    list.className = "tree";
    list.setAttribute("role", "tree");
    list.setAttribute("aria-label", this.label);
    for (const item of this.items) list.append(this.entry(item, 0));
    this.container.replaceChildren(list);
    this.showActive(false);
    this.ensureTabStop(focused);
  }

  /** A list entry: the row and, when open, its children (built only then). */
  private entry(item: ExplainItem, depth: number): HTMLLIElement {
    const li = document.createElement("li");
    li.setAttribute("role", "none");
    const folded = isFolded(item, depth, this.source, this.folds, this.defaults);
    li.append(this.row(item, depth, folded));
    if (item.children.length > 0 && !folded) {
      const nested = document.createElement("ul");
      nested.setAttribute("role", "group");
      if (depth + 1 >= DEEP) nested.className = "deep";
      for (const child of item.children) nested.append(this.entry(child, depth + 1));
      li.append(nested);
    }
    return li;
  }

  private row(item: ExplainItem, depth: number, folded: boolean): HTMLElement {
    const row = document.createElement("div");
    row.className = "tree-row";
    if (item.warn) row.classList.add("warn");
    if (item.unfinished) row.classList.add("unfinished");
    row.dataset.start = String(item.start);
    row.dataset.end = String(item.end);
    row.dataset.badge = item.badge;
    row.setAttribute("role", "treeitem");
    row.setAttribute("aria-level", String(depth + 1));
    row.tabIndex = -1;
    if (this.draggable && item.end > item.start) row.draggable = true;
    const hasChildren = item.children.length > 0;
    if (hasChildren) row.setAttribute("aria-expanded", String(!folded));

    const toggle = document.createElement("span");
    toggle.className = hasChildren ? "tree-toggle" : "tree-toggle leaf";
    if (hasChildren) {
      toggle.textContent = folded ? "▸" : "▾";
      toggle.title = folded ? OPEN_TITLE : FOLD_TITLE;
      toggle.setAttribute("role", "button");
      toggle.setAttribute("aria-label", folded ? "Open" : "Fold");
    } else {
      toggle.setAttribute("aria-hidden", "true");
    }

    const badge = document.createElement("span");
    badge.className = `badge badge-${item.badge}`;
    if (item.variant) badge.classList.add(item.variant);
    badge.textContent = shownGlyph(item);
    badge.setAttribute("aria-hidden", "true");

    const label = document.createElement("span");
    label.className = "tree-label";
    label.textContent = item.label;

    row.append(toggle, badge, label);
    if (folded) {
      const count = document.createElement("span");
      count.className = "tree-count";
      count.textContent = ` (${countRows(item.children)})`;
      row.append(count);
    }
    if (item.end > item.start) {
      const token = document.createElement("code");
      token.className = "tree-token";
      token.textContent = tokenText(this.source.slice(item.start, item.end));
      row.append(token);
    }
    this.rows.set(row, { item, depth });
    return row;
  }

  /** Flips a row's folding (with Alt, its whole branch's) and rebuilds only its entry. */
  private toggle(row: HTMLElement, branch: boolean): void {
    const built = this.rows.get(row);
    const li = row.parentElement;
    if (!built || !li || built.item.children.length === 0) return;
    const folded = !isFolded(built.item, built.depth, this.source, this.folds, this.defaults);
    this.folds.set(foldKey(built.item, this.source), folded);
    if (branch) rememberAll(built.item.children, this.source, folded, this.folds);
    const hadFocus = li.contains(document.activeElement);
    const fresh = this.entry(built.item, built.depth);
    li.replaceWith(fresh);
    this.showActive(false);
    const freshRow = fresh.querySelector<HTMLElement>(":scope > .tree-row");
    if (freshRow) {
      this.setTabStop(freshRow);
      if (hadFocus) freshRow.focus();
    }
  }

  private builtRows(): HTMLElement[] {
    return [...this.container.querySelectorAll<HTMLElement>(".tree-row")];
  }

  private span(row: HTMLElement): Span {
    return { start: Number(row.dataset.start), end: Number(row.dataset.end) };
  }

  private showActive(scroll: boolean): void {
    const rows = this.builtRows();
    for (const row of rows) row.classList.remove("active");
    if (!this.active) return;
    const index = activeRow(
      rows.map((row) => this.span(row)),
      this.active.start,
      this.active.end,
    );
    if (index < 0) return;
    rows[index].classList.add("active");
    if (scroll) rows[index].scrollIntoView({ block: "nearest" });
  }

  /** One row is in the tab order: the focused one, the active one or the first. */
  private ensureTabStop(refocus: boolean): void {
    const rows = this.builtRows();
    const stop = rows.find((row) => row.classList.contains("active")) ?? rows[0];
    if (!stop) return;
    this.setTabStop(stop);
    if (refocus) stop.focus({ preventScroll: true });
  }

  private setTabStop(row: HTMLElement): void {
    for (const other of this.container.querySelectorAll<HTMLElement>('.tree-row[tabindex="0"]')) other.tabIndex = -1;
    row.tabIndex = 0;
  }

  private rowOf(target: EventTarget | null): HTMLElement | null {
    return target instanceof Element ? target.closest<HTMLElement>(".tree-row") : null;
  }

  private listen(): void {
    const on = <K extends keyof HTMLElementEventMap>(type: K, handler: (event: HTMLElementEventMap[K]) => void) =>
      this.container.addEventListener(type, handler, { signal: this.abort.signal });

    on("click", (event) => {
      const row = this.rowOf(event.target);
      if (!row) return;
      const target = event.target as Element;
      if (target.closest(".tree-toggle") && !target.closest(".leaf")) {
        this.toggle(row, event.altKey);
        return;
      }
      this.setTabStop(row);
      this.callbacks.select(this.span(row));
    });
    on("mouseover", (event) => {
      if (this.dragged) return;
      const row = this.rowOf(event.target);
      if (row) this.callbacks.hover(this.span(row));
    });
    on("mouseleave", () => {
      if (!this.dragged) this.callbacks.hover(null);
    });
    on("focusin", (event) => {
      const row = this.rowOf(event.target);
      if (row) this.callbacks.hover(this.span(row));
    });
    on("focusout", (event) => {
      if (!this.container.contains(event.relatedTarget as Node | null)) this.callbacks.hover(null);
    });
    on("keydown", (event) => this.key(event));

    on("dragstart", (event) => {
      const row = this.rowOf(event.target);
      if (!this.draggable || !row || !event.dataTransfer) return;
      const span = this.span(row);
      const dragged: Dragged = { ...span, quantifier: row.dataset.badge === "quantifier" };
      this.dragged = dragged;
      event.dataTransfer.setData("text/plain", this.source.slice(span.start, span.end));
      event.dataTransfer.setData(SPAN_TYPE, encodeDragged(dragged));
      event.dataTransfer.effectAllowed = "copyMove";
      row.parentElement?.classList.add("dragging");
      this.callbacks.hover(span);
    });
    on("dragover", (event) => {
      const dragged = this.dragged;
      const row = this.rowOf(event.target);
      this.clearDropTarget();
      if (!dragged || !row || !event.dataTransfer) return;
      const bounds = row.getBoundingClientRect();
      const upper = event.clientY < bounds.top + bounds.height / 2;
      const position = dropPosition(this.span(row), upper);
      if (!acceptsDrop(row.dataset.badge === "quantifier", dragged, position)) return;
      event.preventDefault();
      event.dataTransfer.dropEffect = copies(event) ? "copy" : "move";
      row.classList.add(upper ? "drop-before" : "drop-after");
      this.dropTarget = { row, position };
    });
    on("dragleave", (event) => {
      if (!this.container.contains(event.relatedTarget as Node | null)) this.clearDropTarget();
    });
    on("drop", (event) => {
      const dragged = this.dragged;
      const target = this.dropTarget;
      this.clearDropTarget();
      if (!dragged || !target) return;
      event.preventDefault();
      this.callbacks.move(dragged, target.position, copies(event));
    });
    on("dragend", () => this.endDrag());
  }

  private clearDropTarget(): void {
    this.dropTarget?.row.classList.remove("drop-before", "drop-after");
    this.dropTarget = null;
  }

  private endDrag(): void {
    this.dragged = null;
    this.clearDropTarget();
    for (const li of this.container.querySelectorAll(".dragging")) li.classList.remove("dragging");
    this.callbacks.hover(null);
  }

  /** The tree's keys: arrows move and fold, Enter and Space select. */
  private key(event: KeyboardEvent): void {
    const row = this.rowOf(event.target);
    if (!row) return;
    const rows = this.builtRows();
    const at = rows.indexOf(row);
    const focus = (next: HTMLElement | undefined) => {
      if (!next) return;
      this.setTabStop(next);
      next.focus();
    };
    const expanded = row.getAttribute("aria-expanded");
    switch (event.key) {
      case "ArrowDown":
        focus(rows[at + 1]);
        break;
      case "ArrowUp":
        focus(rows[at - 1]);
        break;
      case "Home":
        focus(rows[0]);
        break;
      case "End":
        focus(rows.at(-1));
        break;
      case "ArrowRight":
        if (expanded === "false") this.toggle(row, event.altKey);
        else if (expanded === "true") focus(rows[at + 1]);
        break;
      case "ArrowLeft":
        if (expanded === "true") this.toggle(row, event.altKey);
        else focus(row.parentElement?.parentElement?.closest("li")?.querySelector<HTMLElement>(":scope > .tree-row") ?? undefined);
        break;
      case "Enter":
      case " ":
        this.callbacks.select(this.span(row));
        break;
      default:
        return;
    }
    event.preventDefault();
  }
}
