// The Matches panel's DOM: the bar (the view switch as radio buttons and, in
// a narrow panel, as a drop-down list; Collect… and Copy), the body holding
// the shown view as a virtual list, and the note. It knows nothing of the
// store: it is given an update and a view, and reports what the user does.
import type { MatchView } from "../../model/state";
import {
  COLLECT_TOOLTIP,
  COPY_TOOLTIP,
  detailsItem,
  groupsColumns,
  groupsRow,
  type LinesRow,
  linesLayout,
  type MatchesUpdate,
  noteText,
  ROW_LIMIT,
  shownView,
  valueItem,
  VIEW_CHOICES,
} from "./model";
import { type RowSource, VirtualList } from "./virtual-list";
import { make } from "../../shell/dom";

export interface MatchesViewEvents {
  chooseView(view: MatchView): void;
  /** A listed match was clicked or chosen with the keyboard. */
  jump(index: number): void;
  copy(): void;
}

/** Vertical room of a Details item beyond its lines. */
const ITEM_PADDING = 8;
/** Vertical room of a one-line row beyond its line. */
const ROW_PADDING = 4;

export class MatchesView {
  readonly root: HTMLElement;
  private readonly radios = new Map<MatchView, HTMLInputElement>();
  private readonly select: HTMLSelectElement;
  private readonly collect: HTMLButtonElement;
  readonly copyButton: HTMLButtonElement;
  private readonly body: HTMLElement;
  private readonly note: HTMLElement;
  private readonly probe: HTMLElement;
  private readonly list: VirtualList;
  private drawn: { update: MatchesUpdate; view: MatchView; stored: MatchView } | null = null;
  /** The line height the rows were given; 0 until the panel has been seen. */
  private line = 0;
  /** The probe changes size when the panel first shows and when the text size changes. */
  private readonly probeSize: ResizeObserver;
  /** Matches each row of the shown view stands for. */
  private targets: (index: number) => number = (index) => index;

  constructor(host: HTMLElement, private readonly events: MatchesViewEvents) {
    this.root = make("div", "matches-panel");
    this.root.id = "matches-panel";

    const bar = make("div", "mv-bar");
    const group = make("div", "mv-switch");
    group.setAttribute("role", "radiogroup");
    group.setAttribute("aria-label", "View");
    this.select = make("select", "mv-select");
    this.select.setAttribute("aria-label", "View");
    for (const choice of VIEW_CHOICES) {
      const label = make("label", "mv-choice");
      label.title = choice.tooltip;
      const radio = make("input", "");
      radio.type = "radio";
      radio.name = "match-view";
      radio.value = choice.view;
      radio.addEventListener("change", () => radio.checked && events.chooseView(choice.view));
      label.append(radio, make("span", "", choice.label));
      group.append(label);
      this.radios.set(choice.view, radio);
      const option = make("option", "", choice.label);
      option.value = choice.view;
      option.title = choice.tooltip;
      this.select.append(option);
    }
    this.select.addEventListener("change", () => events.chooseView(this.select.value as MatchView));
    this.collect = make("button", "mv-button", "Collect…");
    this.collect.type = "button";
    this.collect.title = COLLECT_TOOLTIP;
    this.collect.disabled = true;
    this.copyButton = make("button", "mv-button", "Copy");
    this.copyButton.type = "button";
    this.copyButton.title = COPY_TOOLTIP;
    this.copyButton.addEventListener("click", () => events.copy());
    bar.append(group, this.select, make("span", "mv-spacer"), this.collect, this.copyButton);

    this.body = make("div", "mv-body");
    this.note = make("p", "mv-note");
    this.note.setAttribute("aria-live", "polite");
    // One line of list text, measured to give every row its height.
    this.probe = make("span", "mv-probe", "0");
    this.probe.setAttribute("aria-hidden", "true");
    this.root.append(bar, this.body, this.note, this.probe);
    host.replaceChildren(this.root);
    this.list = new VirtualList(this.body, (index) => this.events.jump(this.targets(index)));
    this.probeSize = new ResizeObserver((entries) => {
      const line = Math.ceil(entries.at(-1)?.contentRect.height ?? 0);
      if (line === 0 || line === this.line) return;
      this.line = line;
      if (this.drawn) this.draw(this.drawn.update, this.drawn.stored);
    });
    this.probeSize.observe(this.probe);
  }

  /**
   * Draws `update` in `stored` (shown as Details when it is Groups and the
   * pattern has none). Where the user had scrolled stays when the view and
   * the run's text stay.
   */
  draw(update: MatchesUpdate, stored: MatchView): void {
    const view = shownView(stored, update.groups);
    const keepScroll = this.drawn !== null && this.drawn.view === view && this.drawn.update.doc === update.doc;
    this.drawn = { update, view, stored };

    for (const [choice, radio] of this.radios) {
      radio.checked = choice === view;
      radio.disabled = choice === "groups" && update.groups.length === 0;
      radio.parentElement?.classList.toggle("disabled", radio.disabled);
    }
    this.select.value = view;
    const groupsOption = this.select.querySelector<HTMLOptionElement>("option[value='groups']");
    if (groupsOption) groupsOption.disabled = update.groups.length === 0;
    const none = update.matches.length === 0;
    this.copyButton.disabled = none;

    // Until the panel has been seen the rows get a likely height; the probe's observer draws them again.
    const line = this.line || 21;
    this.root.style.setProperty("--mv-line", `${line}px`);
    const { element, source, shown, total, unit } = this.build(update, view, line);
    this.body.replaceChildren(element.container);
    this.list.show(element.rows, element.offsetTop, source, keepScroll);
    this.note.textContent = noteText(update, shown, total, unit);
  }

  /** The label Copy shows for a while after copying. */
  setCopyLabel(text: string): void {
    this.copyButton.textContent = text;
  }

  destroy(): void {
    this.probeSize.disconnect();
    this.list.destroy();
  }

  private build(
    update: MatchesUpdate,
    view: MatchView,
    line: number,
  ): {
    element: { container: HTMLElement; rows: HTMLElement; offsetTop: number };
    source: RowSource;
    shown: number;
    total: number;
    unit: "matches" | "lines";
  } {
    const matches = update.matches.length;
    const listed = Math.min(matches, ROW_LIMIT);
    const list = (label: string) => {
      const element = make("ol", `mv-list mv-${view}`);
      element.setAttribute("aria-label", label);
      return { container: element, rows: element, offsetTop: 0 };
    };
    switch (view) {
      case "details": {
        this.targets = (index) => index;
        return {
          element: list("Matches"),
          source: {
            count: listed,
            height: (index) => ITEM_PADDING + line * (2 + update.matches[index].groups.length),
            render: (index) => detailsRow(update, index, listed),
            actionable: () => true,
          },
          shown: listed,
          total: matches,
          unit: "matches",
        };
      }
      case "values": {
        this.targets = (index) => index;
        return {
          element: list("Matches"),
          source: {
            count: listed,
            height: () => ROW_PADDING + line,
            render: (index) => valueRow(update, index, listed),
            actionable: () => true,
          },
          shown: listed,
          total: matches,
          unit: "matches",
        };
      }
      case "groups": {
        this.targets = (index) => index;
        const table = groupsTable(update, ROW_PADDING + line);
        return {
          element: table,
          source: {
            count: listed,
            height: () => ROW_PADDING + line,
            render: (index) => groupsTableRow(update, index),
            actionable: () => true,
          },
          shown: listed,
          total: matches,
          unit: "matches",
        };
      }
      case "lines": {
        const layout = linesLayout(update);
        this.targets = (index) => {
          const row = layout.rows[index];
          return row.kind === "line" ? row.match : 0;
        };
        return {
          element: list("Lines"),
          source: {
            count: layout.rows.length,
            height: () => ROW_PADDING + line,
            render: (index) => linesRow(layout.rows[index]),
            actionable: (index) => layout.rows[index].kind === "line",
          },
          shown: layout.shown,
          total: layout.total,
          unit: "lines",
        };
      }
    }
  }
}

function listItem(index: number, size: number, className: string): HTMLLIElement {
  const item = make("li", className);
  item.setAttribute("aria-posinset", String(index + 1));
  item.setAttribute("aria-setsize", String(size));
  return item;
}

function detailsRow(update: MatchesUpdate, index: number, size: number): HTMLElement {
  const item = detailsItem(update, index);
  const row = listItem(index, size, "mv-item");
  const head = make("div", "mv-head");
  head.append(make("span", "mv-number", `#${item.number}`), make("span", "mv-range", item.range));
  const text = make("div", item.empty ? "mv-text mv-empty" : "mv-text", item.empty ? "empty match" : item.text);
  row.append(head, text);
  for (const group of item.groups) {
    const line = make("div", "mv-group");
    line.append(make("span", `mv-label g ${group.colour}`, group.label), make("span", "mv-group-text", group.text));
    row.append(line);
  }
  return row;
}

function valueRow(update: MatchesUpdate, index: number, size: number): HTMLElement {
  const item = valueItem(update, index);
  const row = listItem(index, size, "mv-row");
  row.append(make("span", "mv-number", String(item.number)), make("span", item.empty ? "mv-text mv-empty" : "mv-text", item.text));
  return row;
}

/** The Groups table with its head, `head` pixels high; the rows go into `rows`. */
function groupsTable(update: MatchesUpdate, head: number): { container: HTMLElement; rows: HTMLElement; offsetTop: number } {
  const columns = groupsColumns(update);
  const table = make("div", "mv-table");
  table.setAttribute("role", "table");
  table.setAttribute("aria-label", "Groups");
  table.setAttribute("aria-rowcount", String(Math.min(update.matches.length, ROW_LIMIT) + 1));
  table.style.setProperty("--mv-columns", String(columns.length + 1));
  const thead = make("div", "mv-thead");
  thead.setAttribute("role", "rowgroup");
  const headRow = make("div", "mv-tr");
  headRow.setAttribute("role", "row");
  headRow.setAttribute("aria-rowindex", "1");
  headRow.style.height = `${head}px`;
  const header = (text: string, colour: string | null = null) => {
    const cell = make("span", "mv-th");
    cell.setAttribute("role", "columnheader");
    cell.append(colour ? make("span", `mv-label g ${colour}`, text) : text);
    return cell;
  };
  headRow.append(header("#"), header("Match"), ...columns.map((column) => header(column.label, column.colour)));
  thead.append(headRow);
  const rows = make("div", "mv-tbody");
  rows.setAttribute("role", "rowgroup");
  table.append(thead, rows);
  return { container: table, rows, offsetTop: head };
}

function groupsTableRow(update: MatchesUpdate, index: number): HTMLElement {
  const row = groupsRow(update, index);
  const element = make("div", "mv-tr");
  element.setAttribute("role", "row");
  element.setAttribute("aria-rowindex", String(index + 2));
  const cell = (text: string, className: string, title: string | null = null) => {
    const span = make("span", `mv-td ${className}`.trim(), text);
    span.setAttribute("role", "cell");
    if (title !== null) span.title = title;
    return span;
  };
  element.append(
    cell(String(row.number), "mv-number"),
    cell(row.match.text, "", row.match.title),
    ...row.groups.map((group) => cell(group.text, group.missing ? "mv-missing" : "", group.title)),
  );
  return element;
}

function linesRow(row: LinesRow): HTMLElement {
  if (row.kind === "gap") {
    const gap = make("li", "mv-gap", "⋯");
    gap.setAttribute("aria-label", "Lines left out");
    return gap;
  }
  const item = make("li", "mv-row mv-line");
  const text = make("span", "mv-text");
  let at = 0;
  for (const mark of row.marks) {
    if (mark.from > at) text.append(row.text.slice(at, mark.from));
    if (mark.className === "m-empty") {
      const point = make("span", "m-empty");
      point.setAttribute("aria-hidden", "true");
      text.append(point);
    } else {
      text.append(make("span", mark.className, row.text.slice(mark.from, mark.to)));
    }
    at = Math.max(at, mark.to);
  }
  if (at < row.text.length) text.append(row.text.slice(at));
  if (row.more) text.append("…");
  item.append(make("span", "mv-number", String(row.number)), text);
  return item;
}
