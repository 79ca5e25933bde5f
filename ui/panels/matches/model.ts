// What the Matches panel and match navigation show, worked out without the
// DOM: the badge, the four views' rows, the note, the copied text, and which
// match a step goes to. Rows are made one at a time, for the rows on screen,
// so 20,000 matches cost only what is drawn; what must see every match (the
// Lines ranges, the copied text) walks the list once.
import type { Text } from "@codemirror/state";
import type { GroupEntry } from "../../analysis/pattern";
import type { MatchView } from "../../model/state";
import type { GroupSpan, MatchSpan, Span } from "../../run/protocol";

/** Matches (or, in Lines, lines) drawn at most. */
export const ROW_LIMIT = 500;
/** Characters shown of a match or a group in Details and Only matches. */
export const MATCH_TEXT_LIMIT = 120;
/** Characters shown in a cell of the Groups table. */
export const CELL_TEXT_LIMIT = 60;
/** Characters shown of a line in Lines. */
export const LINE_TEXT_LIMIT = 1_000;
/** How long the position keeps its mark after a step that started over. */
export const WRAP_MARK_MS = 1_500;
/** How long the copy button says how the copy went. */
export const COPY_LABEL_MS = 1_200;

export const WRAP_TOOLTIP = "Started over from the other end";
export const COLLECT_TOOLTIP = "Every match as a line of its own, written your way, to copy or save as a file";
export const COPY_TOOLTIP = "Copy what this view shows";

export const VIEW_CHOICES: readonly { view: MatchView; label: string; tooltip: string }[] = [
  { view: "details", label: "Details", tooltip: "Each match with its capturing groups" },
  { view: "lines", label: "Lines", tooltip: "Whole lines that contain a match" },
  { view: "values", label: "Only matches", tooltip: "Just the matched text, one per row" },
  { view: "groups", label: "Groups", tooltip: "A table with one column per capturing group" },
];

/** What one update of the panel draws from: a run's matches and the text and groups they belong to. */
export interface MatchesUpdate {
  matches: readonly MatchSpan[];
  truncated: boolean;
  /** The run failed: the panel stays empty and says nothing. */
  failed: boolean;
  doc: Text;
  /** The pattern's capturing groups, in pattern order. */
  groups: readonly GroupEntry[];
}

/**
 * The groups the panel lists: the pattern's, as its flavor reads it; when the
 * reading finds none but the run reports some (a Pomsky pattern, read only
 * by its compiler), the ones the run reports, by number, with their names.
 */
export function listedGroups(parsed: readonly GroupEntry[], matches: readonly MatchSpan[]): readonly GroupEntry[] {
  if (parsed.length > 0) return parsed;
  const names = new Map<number, string | undefined>();
  let highest = 0;
  for (const match of matches) {
    for (const group of match.groups) {
      highest = Math.max(highest, group.index);
      if (group.name !== undefined) names.set(group.index, group.name);
    }
  }
  return Array.from({ length: highest }, (_, i) => {
    const name = names.get(i + 1);
    return name === undefined ? { number: i + 1 } : { number: i + 1, name };
  });
}

/** The Matches tab's count: "{n}", with "+" when there are more; null with none. */
export function badgeText(matches: number, truncated: boolean): string | null {
  return matches === 0 ? null : `${matches}${truncated ? "+" : ""}`;
}

/** The colour class of group `n`: six colours, round and round. */
export function groupClass(n: number): string {
  return `g${((n - 1) % 6) + 1}`;
}

/** The view shown: a stored Groups falls back to Details while the pattern has no groups. */
export function shownView(stored: MatchView, groups: readonly GroupEntry[]): MatchView {
  return stored === "groups" && groups.length === 0 ? "details" : stored;
}

/** A stretch of the text, cut after `limit` characters with "…"; never reads more than it shows. */
export function clipped(doc: Text, from: number, to: number, limit: number): { text: string; cut: boolean } {
  const end = Math.min(to, doc.length);
  if (end - from <= limit) return { text: doc.sliceString(from, end), cut: false };
  return { text: `${doc.sliceString(from, from + limit)}…`, cut: true };
}

/** A group's label: its name (from the run, else the pattern), else its number. */
export function groupLabel(group: GroupSpan, groups: readonly GroupEntry[]): string {
  return group.name ?? groups.find((entry) => entry.number === group.index)?.name ?? String(group.index);
}

const headLabel = (entry: GroupEntry) => entry.name ?? String(entry.number);

// ---- Details and Only matches ----

export interface DetailsItem {
  /** Counted from 1. */
  number: number;
  range: string;
  text: string;
  empty: boolean;
  groups: { label: string; colour: string; text: string }[];
}

export function detailsItem(update: MatchesUpdate, index: number): DetailsItem {
  const match = update.matches[index];
  return {
    number: index + 1,
    range: `${match.start}–${match.end}`,
    text: clipped(update.doc, match.start, match.end, MATCH_TEXT_LIMIT).text,
    empty: match.end === match.start,
    groups: match.groups.map((group) => ({
      label: groupLabel(group, update.groups),
      colour: groupClass(group.index),
      text: clipped(update.doc, group.start, group.end, MATCH_TEXT_LIMIT).text,
    })),
  };
}

export interface ValueItem {
  number: number;
  /** The matched text, or "empty match". */
  text: string;
  empty: boolean;
}

export function valueItem(update: MatchesUpdate, index: number): ValueItem {
  const match = update.matches[index];
  const empty = match.end === match.start;
  return {
    number: index + 1,
    text: empty ? "empty match" : clipped(update.doc, match.start, match.end, MATCH_TEXT_LIMIT).text,
    empty,
  };
}

// ---- Groups ----

export interface GroupsColumn {
  label: string;
  colour: string;
}

export function groupsColumns(update: MatchesUpdate): GroupsColumn[] {
  return update.groups.map((entry) => ({ label: headLabel(entry), colour: groupClass(entry.number) }));
}

export interface GroupsCell {
  text: string;
  /** The whole text, when the cell shows only its start. */
  title: string | null;
  /** The group took no part in the match. */
  missing: boolean;
}

export interface GroupsRow {
  number: number;
  match: GroupsCell;
  groups: GroupsCell[];
}

function cell(doc: Text, span: Span): GroupsCell {
  const { text, cut } = clipped(doc, span.start, span.end, CELL_TEXT_LIMIT);
  return { text, title: cut ? doc.sliceString(span.start, span.end) : null, missing: false };
}

const MISSING: GroupsCell = { text: "–", title: null, missing: true };

export function groupsRow(update: MatchesUpdate, index: number): GroupsRow {
  const match = update.matches[index];
  const byNumber = new Map(match.groups.map((group) => [group.index, group]));
  return {
    number: index + 1,
    match: cell(update.doc, match),
    groups: update.groups.map((entry) => {
      const group = byNumber.get(entry.number);
      return group ? cell(update.doc, group) : MISSING;
    }),
  };
}

// ---- Lines ----

/** A run of lines holding matches, numbered from 1, both ends included. */
export interface LineRange {
  from: number;
  to: number;
}

/**
 * Line numbers of positions that never go back, found mostly by stepping
 * from line to line: matches come in text order and usually sit a few lines
 * apart, where a step is far cheaper than a search from the top.
 */
class LineCursor {
  private lines: Iterator<string>;
  number = 1;
  from = 0;
  to: number;

  constructor(private readonly doc: Text) {
    this.lines = doc.iterLines();
    this.to = (this.lines.next().value as string).length;
  }

  /** The number of the line holding `pos`, which is at least every earlier one asked. */
  lineOf(pos: number): number {
    for (let steps = 0; pos > this.to; steps++) {
      if (steps === 32) {
        const line = this.doc.lineAt(pos);
        this.lines = this.doc.iterLines(line.number + 1);
        [this.number, this.from, this.to] = [line.number, line.from, line.to];
        break;
      }
      const text = this.lines.next().value as string;
      this.number++;
      this.from = this.to + 1;
      this.to = this.from + text.length;
    }
    return this.number;
  }
}

/**
 * The lines each match covers, from the line of its start to the line of its
 * last character (its start line when empty), for the matches that lie
 * within the text.
 */
function matchLines(doc: Text, matches: readonly Span[]): { first: Int32Array; last: Int32Array; count: number } {
  let count = 0;
  while (count < matches.length && matches[count].end <= doc.length) count++;
  const first = new Int32Array(count);
  const last = new Int32Array(count);
  const cursor = new LineCursor(doc);
  for (let i = 0; i < count; i++) {
    const { start, end } = matches[i];
    first[i] = cursor.lineOf(start);
    last[i] = end > start ? cursor.lineOf(end - 1) : first[i];
  }
  return { first, last, count };
}

function mergedRanges(lines: { first: Int32Array; last: Int32Array; count: number }): LineRange[] {
  const ranges: LineRange[] = [];
  for (let i = 0; i < lines.count; i++) {
    const current = ranges.at(-1);
    if (current && lines.first[i] <= current.to + 1) current.to = Math.max(current.to, lines.last[i]);
    else ranges.push({ from: lines.first[i], to: lines.last[i] });
  }
  return ranges;
}

/** The lines holding matches, as ranges merged where they overlap or touch. */
export function lineRanges(doc: Text, matches: readonly Span[]): LineRange[] {
  return mergedRanges(matchLines(doc, matches));
}

export interface LineMark {
  from: number;
  to: number;
  /** "m m-a", "m m-b", or "m-empty" for a mark of no width. */
  className: string;
}

export type LinesRow =
  | { kind: "gap" }
  | {
      kind: "line";
      number: number;
      text: string;
      /** The line goes on past what is shown. */
      more: boolean;
      marks: LineMark[];
      /** The first match on the line: a click goes there. */
      match: number;
    };

export interface LinesLayout {
  rows: LinesRow[];
  /** Line rows drawn, gaps not counted. */
  shown: number;
  /** Lines in every range. */
  total: number;
}

/**
 * The Lines view: a row per line of each range, "⋯" between ranges, each
 * line with the matches on it marked, until `limit` lines are drawn.
 */
export function linesLayout(update: MatchesUpdate, limit = ROW_LIMIT): LinesLayout {
  const { doc, matches } = update;
  const lines = matchLines(doc, matches);
  const ranges = mergedRanges(lines);
  const total = ranges.reduce((sum, range) => sum + range.to - range.from + 1, 0);
  const rows: LinesRow[] = [];
  let shown = 0;
  // The first match that may still reach the current line; matches come in text order.
  let next = 0;
  for (const range of ranges) {
    if (shown === limit) break;
    if (rows.length > 0) rows.push({ kind: "gap" });
    for (let number = range.from; number <= range.to && shown < limit; number++) {
      const line = doc.line(number);
      while (next < lines.count && lines.last[next] < number) next++;
      const end = Math.min(line.to, line.from + LINE_TEXT_LIMIT);
      const marks: LineMark[] = [];
      let first = -1;
      for (let i = next; i < lines.count && lines.first[i] <= number; i++) {
        if (lines.last[i] < number) continue;
        if (first < 0) first = i;
        const match = matches[i];
        const from = Math.max(match.start, line.from);
        const to = Math.min(match.end, end);
        if (from > end) continue;
        const empty = to <= from;
        marks.push({
          from: from - line.from,
          to: empty ? from - line.from : to - line.from,
          className: empty ? "m-empty" : i % 2 === 0 ? "m m-a" : "m m-b",
        });
      }
      rows.push({
        kind: "line",
        number,
        text: doc.sliceString(line.from, end),
        more: line.to > end,
        marks,
        match: Math.max(first, 0),
      });
      shown++;
    }
  }
  return { rows, shown, total };
}

// ---- The note ----

/** The line under the view: why it is empty, or how much of the list it shows. */
export function noteText(update: MatchesUpdate, shown: number, total: number, unit: "matches" | "lines"): string {
  if (update.matches.length === 0) return update.failed ? "" : "No matches.";
  if (shown >= total) return "";
  return `Showing the first ${shown} of ${total}${update.truncated ? "+" : ""} ${unit}.`;
}

// ---- Copy ----

const flat = (value: string) => value.replace(/[\t\r\n]/g, " ");

/** What Copy puts on the clipboard for `view`: every match, not only those drawn, one line each. */
export function copyText(update: MatchesUpdate, view: MatchView): string {
  const { doc, matches, groups } = update;
  const text = (span: Span) => doc.sliceString(span.start, span.end);
  const lines: string[] = [];
  switch (shownView(view, groups)) {
    case "details":
      for (const match of matches) {
        lines.push(text(match));
        for (const group of match.groups) lines.push(`  ${groupLabel(group, groups)}: ${text(group)}`);
      }
      break;
    case "lines":
      for (const range of lineRanges(doc, matches)) {
        const iter = doc.iterLines(range.from, range.to + 1);
        for (let next = iter.next(); !next.done; next = iter.next()) lines.push(next.value);
      }
      break;
    case "values":
      for (const match of matches) lines.push(text(match));
      break;
    case "groups":
      lines.push(["Match", ...groups.map(headLabel)].join("\t"));
      for (const match of matches) {
        const byNumber = new Map(match.groups.map((group) => [group.index, group]));
        const cells = [flat(text(match))];
        for (const entry of groups) {
          const group = byNumber.get(entry.number);
          cells.push(group ? flat(text(group)) : "");
        }
        lines.push(cells.join("\t"));
      }
      break;
  }
  return lines.join("\n");
}

// ---- Navigation ----

/** The match stepped to or clicked; `wrapped` when the step started over from the other end. */
export interface CurrentMatch {
  index: number;
  wrapped: boolean;
}

/** The position label: "{i} of {n}", with " ↺" after a step that started over; empty with no current match. */
export function positionLabel(current: CurrentMatch | null, count: number, showWrap: boolean): string {
  if (current === null || current.index >= count) return "";
  return `${current.index + 1} of ${count}${showWrap && current.wrapped ? " ↺" : ""}`;
}

/** The matches as navigation reads them: how many, and where each is now. */
export interface MatchPositions {
  count: number;
  at(index: number): Span;
}

/** The first index in [0, count) whose start passes `test`, or `count`; starts only grow. */
function firstStart(positions: MatchPositions, test: (start: number) => boolean): number {
  let low = 0;
  let high = positions.count;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (test(positions.at(middle).start)) high = middle;
    else low = middle + 1;
  }
  return low;
}

/**
 * Where a step in `direction` goes from the selection: on from the current
 * match while it is still exactly what is selected, else from the selection's
 * start; past either end it starts over at the other. Null with no matches.
 */
export function stepTarget(
  positions: MatchPositions,
  current: number | null,
  selection: Span,
  direction: 1 | -1,
): CurrentMatch | null {
  const { count } = positions;
  if (count === 0) return null;
  let candidate: number;
  const held = current !== null && current < count ? positions.at(current) : null;
  if (held && held.start === selection.start && held.end === selection.end) {
    candidate = (current as number) + direction;
  } else if (direction > 0) {
    const caret = selection.start === selection.end;
    candidate = firstStart(positions, (start) => (caret ? start >= selection.start : start > selection.start));
  } else {
    candidate = firstStart(positions, (start) => start >= selection.start) - 1;
  }
  if (candidate >= count) return { index: 0, wrapped: true };
  if (candidate < 0) return { index: count - 1, wrapped: true };
  return { index: candidate, wrapped: false };
}
