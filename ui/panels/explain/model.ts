// The Explain tab's rules that need no page: which rows start folded, which
// row the editor's selection marks, where a dragged row may land and what
// the drop does to the pattern, and when the tab redraws.
import type { ExplainItem } from "../../analysis/explain";
import { pomskyRun } from "../../run/pomsky";

export interface Span {
  start: number;
  end: number;
}

/** Trees with more rows than this open with their deeper branches folded. */
export const LARGE_TREE_ROWS = 400;
/** Rows at this depth or deeper start folded in a large tree (the top rows are depth 0). */
export const FOLDED_DEPTH = 2;
/** Patterns longer than this are explained once typing pauses. */
export const IMMEDIATE_LENGTH = 2_000;
export const PAUSE_MS = 250;
/** The source text shown beside a row is cut to this many characters. */
export const TOKEN_LENGTH = 40;
/** A badge shows an item's own glyph only up to this length. */
export const GLYPH_LENGTH = 6;

export const EMPTY_HINT = "Type a pattern, or build one with Insert token.";

const DEFAULT_GLYPHS: Record<ExplainItem["badge"], string> = {
  literal: "abc",
  char: "\\x",
  shorthand: "\\d",
  property: "\\p",
  class: "[ ]",
  dot: ".",
  quantifier: "*",
  anchor: "^",
  alternation: "|",
  group: "( )",
  lookaround: "?=",
  backref: "\\1",
  verb: "(*)",
  comment: "#",
  error: "!",
};

/** The glyph a row's badge shows: the item's own when it has one short enough, else the badge's. */
export function shownGlyph(item: Pick<ExplainItem, "badge" | "glyph">): string {
  const glyph = item.glyph;
  return glyph !== undefined && glyph !== "" && glyph.length <= GLYPH_LENGTH ? glyph : DEFAULT_GLYPHS[item.badge];
}

/** The source text beside a row, cut to 40 characters and "…". */
export function tokenText(text: string): string {
  return text.length > TOKEN_LENGTH ? `${text.slice(0, TOKEN_LENGTH)}…` : text;
}

/** Remembered per row by its label and text, so a row keeps its folding while both stay the same. */
export function foldKey(item: ExplainItem, source: string): string {
  return `${item.label}\u0000${source.slice(item.start, item.end)}`;
}

/** Every row in the tree, descendants included. */
export function countRows(items: readonly ExplainItem[]): number {
  let n = 0;
  const stack = [...items];
  while (stack.length > 0) {
    const item = stack.pop()!;
    n++;
    for (const child of item.children) stack.push(child);
  }
  return n;
}

/** The folding a tree starts from, before anything is remembered. */
export interface FoldDefaults {
  /** More than 400 rows. */
  large: boolean;
}

/**
 * Whether a row with children is folded: as remembered, or by default
 * folded only when the tree is large and the row lies at depth 2 or below.
 */
export function isFolded(
  item: ExplainItem,
  depth: number,
  source: string,
  remembered: ReadonlyMap<string, boolean>,
  defaults: FoldDefaults,
): boolean {
  if (item.children.length === 0) return false;
  const folded = remembered.get(foldKey(item, source));
  if (folded !== undefined) return folded;
  return defaults.large && depth >= FOLDED_DEPTH;
}

/** Remembers `folded` for every row with children, `items` and their descendants. */
export function rememberAll(items: readonly ExplainItem[], source: string, folded: boolean, remembered: Map<string, boolean>): void {
  const stack = [...items];
  while (stack.length > 0) {
    const item = stack.pop()!;
    if (item.children.length === 0) continue;
    remembered.set(foldKey(item, source), folded);
    for (const child of item.children) stack.push(child);
  }
}

/**
 * The row the editor's selection marks, among rows in document order: for a
 * selection, the first whose span is exactly it; otherwise the last that
 * holds it (the innermost). A caret at `from` is held by start ≤ caret < end.
 * -1 when none.
 */
export function activeRow(rows: readonly Span[], from: number, to: number): number {
  if (to > from) {
    const exact = rows.findIndex((row) => row.start === from && row.end === to);
    if (exact >= 0) return exact;
  }
  for (let i = rows.length - 1; i >= 0; i--) {
    const row = rows[i];
    const holds = to > from ? row.start <= from && to <= row.end : row.start <= from && from < row.end;
    if (holds) return i;
  }
  return -1;
}

/** A row being dragged: its span and whether it is a quantifier's row. */
export interface Dragged extends Span {
  quantifier: boolean;
}

/** Where a drop on a row lands: its start in the row's upper half, else its end. */
export function dropPosition(row: Span, upperHalf: boolean): number {
  return upperHalf ? row.start : row.end;
}

/** Whether a row takes the drop: a quantifier's row only a quantifier, and never inside the dragged part. */
export function acceptsDrop(targetIsQuantifier: boolean, dragged: Dragged, position: number): boolean {
  if (targetIsQuantifier && !dragged.quantifier) return false;
  return !(dragged.start < position && position < dragged.end);
}

/** The drag type's payload: the span and whether it is a quantifier. */
export const SPAN_TYPE = "application/x-quilvex-span";

export function encodeDragged(dragged: Dragged): string {
  return JSON.stringify({ start: dragged.start, end: dragged.end, quantifier: dragged.quantifier });
}

/** The dragged part from the drag's data; null when it is not one. */
export function decodeDragged(data: string): Dragged | null {
  try {
    const value: unknown = JSON.parse(data);
    if (typeof value !== "object" || value === null) return null;
    const { start, end, quantifier } = value as Record<string, unknown>;
    if (!Number.isInteger(start) || !Number.isInteger(end)) return null;
    if ((start as number) < 0 || (end as number) < (start as number)) return null;
    return { start: start as number, end: end as number, quantifier: quantifier === true };
  } catch {
    return null;
  }
}

/** Where a quantifier can go in the pattern, as the core reads it. */
export interface QuantifierPlaces {
  /** The quantifier of the atom that ends at or holds the position, or the empty place after it. */
  slot(position: number): Span;
  /** Whether a quantifier written at the position would repeat something. */
  takes(position: number): boolean;
}

/** A drag edit as the editor applies it: the changes in one go, and the inserted text selected. */
export interface DragEdit {
  changes: { from: number; to: number; insert: string }[];
  selection: { anchor: number; head: number };
}

/**
 * What dropping the dragged part at `position` does to the pattern `source`,
 * or null when it does nothing. A quantifier replaces the quantifier slot at
 * the position (as `places` finds it); anything else is inserted there. A
 * move also deletes the dragged part, in the same edit.
 */
export function dragEdit(
  source: string,
  places: QuantifierPlaces | null,
  dragged: Dragged,
  position: number,
  copy: boolean,
): DragEdit | null {
  const text = source.slice(dragged.start, dragged.end);
  if (text === "" || dragged.end > source.length || position < 0 || position > source.length) return null;
  let destination: Span = { start: position, end: position };
  if (dragged.quantifier) {
    if (!places) return null;
    const slot = places.slot(position);
    if (slot.start === dragged.start || (slot.start === slot.end && !places.takes(position))) return null;
    destination = slot;
  }
  if (copy ? dragged.start < position && position < dragged.end : dragged.start <= position && position <= dragged.end) return null;
  if (!copy && destination.start < dragged.end && dragged.start < destination.end) return null;
  const changes = [{ from: destination.start, to: destination.end, insert: text }];
  let at = destination.start;
  if (!copy) {
    changes.push({ from: dragged.start, to: dragged.end, insert: "" });
    changes.sort((a, b) => a.from - b.from);
    if (dragged.end <= destination.start) at -= text.length;
  }
  return { changes, selection: { anchor: at, head: at + text.length } };
}

/** How long the tab waits before explaining a pattern of `length` characters. */
export function redrawDelay(length: number): number {
  return length > IMMEDIATE_LENGTH ? PAUSE_MS : 0;
}

/** What the tab explains: the source, flags and flavor that run. */
export interface ExplainedRun {
  flavor: string;
  source: string;
  flags: string;
}

/** The Pomsky compiler's answer as the tab sees it. */
export interface PomskyView {
  /** The compiled regex, or null when Pomsky could not compile the pattern. */
  regex: string | null;
}

export type ExplainTarget =
  /** Explain `run`; `pomsky` is set for a Pomsky flavor with a pattern. */
  | { kind: "explain"; run: ExplainedRun; pomsky: PomskyView | null }
  /** A Pomsky pattern waits for its compiler: what is shown stays. */
  | { kind: "waiting" };

/**
 * What to explain for `flavor`'s pattern. For a Pomsky flavor (`target` set:
 * its run flavor) that is the regex the compiler made, once it answered for
 * exactly this pattern and target, with the flags its run has; a pattern it
 * could not compile explains nothing.
 */
export function explainTarget(
  pattern: string,
  flavor: string,
  flags: string,
  target: string | null,
  answer: { source: string; target: string; regex: string | null } | null,
): ExplainTarget {
  if (target === null) return { kind: "explain", run: { flavor, source: pattern, flags }, pomsky: null };
  if (pattern === "") return { kind: "explain", run: { flavor: target, source: "", flags }, pomsky: null };
  if (!answer || answer.source !== pattern || answer.target !== target) return { kind: "waiting" };
  return {
    kind: "explain",
    run: pomskyRun(target, { regex: answer.regex, diagnostics: [] }, flags),
    pomsky: { regex: answer.regex },
  };
}

/** The Pomsky heading's sentence for the target flavor's label. */
export function pomskyHeading(label: string, compiled: boolean): string {
  return compiled
    ? `Pomsky compiles it to this ${label} regex, explained below:`
    : `Pomsky can’t compile this to ${label} yet: see the pattern.`;
}
