// Marks drawn over the editors from run results: the matches and their groups
// in the text (and the current one, stepped to or clicked), the inserted spans
// in the result view, and the diagnostics over the pattern. Each set is a
// field changed only by its effect, and maps through edits until the next run.
//
// A run may list 20,000 matches. Their field keeps the list as it came, with
// the edits made since, and only the part of it on screen becomes decorations,
// found by a binary search, so an answer costs the same whatever its size.
import { type ChangeSet, type EditorState, type Extension, type Range, StateEffect, StateField } from "@codemirror/state";
import { Decoration, type DecorationSet, EditorView, ViewPlugin, type ViewUpdate, WidgetType } from "@codemirror/view";
import type { PatternMark } from "../analysis/lint";
import type { MatchSpan, Span } from "../run/protocol";

class EmptySpanWidget extends WidgetType {
  constructor(private readonly className: string) {
    super();
  }
  eq(other: EmptySpanWidget): boolean {
    return other.className === this.className;
  }
  toDOM(): HTMLElement {
    const element = document.createElement("span");
    element.className = this.className;
    element.setAttribute("aria-hidden", "true");
    return element;
  }
}

const matchMarkA = Decoration.mark({ class: "m m-a" });
const matchMarkB = Decoration.mark({ class: "m m-b" });
const emptyMatch = Decoration.widget({ widget: new EmptySpanWidget("m-empty"), side: 1 });
const groupMarks = [1, 2, 3, 4, 5, 6].map((k) => Decoration.mark({ class: `g g${k}` }));
const currentMark = Decoration.mark({ class: "m-current" });
const currentEmpty = Decoration.widget({ widget: new EmptySpanWidget("m-empty m-current"), side: 1 });
const insertedMark = Decoration.mark({ class: "r" });
const emptyInsertion = Decoration.widget({ widget: new EmptySpanWidget("r-empty"), side: 1 });

/** A diagnostic drawn over the pattern, its message as tooltip. */
export type LintMark = PatternMark;

/** Replaces the diagnostics drawn over the pattern. */
export const setLintMarks = StateEffect.define<readonly LintMark[]>();

/** Replaces the match marks of the text; an empty list clears them. */
export const setMatchMarks = StateEffect.define<readonly MatchSpan[]>();
/** Marks one match as the current one (null takes the mark away); any edit of the text takes it away too. */
export const setCurrentMatch = StateEffect.define<Span | null>();
/** Replaces the marks of the inserted spans in the result view. */
export const setInsertionMarks = StateEffect.define<readonly Span[]>();

function inBounds(state: EditorState, span: Span): boolean {
  return span.start >= 0 && span.start <= span.end && span.end <= state.doc.length;
}

/** Spans in text order, as a run gave them, and the edits made to the document since. */
interface SpanList<T extends Span> {
  spans: readonly T[];
  changes: ChangeSet | null;
}

type Push = (range: Range<Decoration>) => void;

function matchDecorations(match: MatchSpan, index: number, map: (pos: number, assoc: number) => number, push: Push): void {
  const start = map(match.start, 1);
  const end = Math.max(start, map(match.end, -1));
  if (end > start) push((index % 2 === 0 ? matchMarkA : matchMarkB).range(start, end));
  else push(emptyMatch.range(start));
  for (const group of match.groups) {
    const from = map(group.start, 1);
    const to = map(group.end, -1);
    if (to > from) push(groupMarks[(group.index - 1) % 6].range(from, to));
  }
}

function insertionDecorations(span: Span, _index: number, map: (pos: number, assoc: number) => number, push: Push): void {
  const start = map(span.start, 1);
  const end = Math.max(start, map(span.end, -1));
  push(end > start ? insertedMark.range(start, end) : emptyInsertion.range(start));
}

/**
 * A field holding a list of spans set by `effect`, drawn by `decorate` only
 * where the view shows the document.
 */
function visibleSpans<T extends Span>(
  effect: ReturnType<typeof StateEffect.define<readonly T[]>>,
  decorate: (span: T, index: number, map: (pos: number, assoc: number) => number, push: Push) => void,
): { field: StateField<SpanList<T>>; extension: Extension } {
  const field = StateField.define<SpanList<T>>({
    create: () => ({ spans: [], changes: null }),
    update(list, tr) {
      for (const e of tr.effects) if (e.is(effect)) return { spans: e.value, changes: null };
      if (!tr.docChanged || list.spans.length === 0) return list;
      return { spans: list.spans, changes: list.changes ? list.changes.compose(tr.changes) : tr.changes };
    },
  });

  const build = (view: EditorView): DecorationSet => {
    const { spans, changes } = view.state.field(field);
    if (spans.length === 0) return Decoration.none;
    const length = view.state.doc.length;
    const map = (pos: number, assoc: number) => Math.min(changes ? changes.mapPos(pos, assoc) : pos, length);
    const ranges: Range<Decoration>[] = [];
    const push: Push = (range) => ranges.push(range);
    for (const { from, to } of view.visibleRanges) {
      // The first span that ends at or after `from`; mapping keeps the order.
      let low = 0;
      let high = spans.length;
      while (low < high) {
        const middle = (low + high) >> 1;
        if (map(spans[middle].end, -1) < from) low = middle + 1;
        else high = middle;
      }
      for (let i = low; i < spans.length; i++) {
        const span = spans[i];
        if (span.start < 0 || span.end < span.start) continue;
        if (map(span.start, 1) > to) break;
        decorate(span, i, map, push);
      }
    }
    return Decoration.set(ranges, true);
  };

  const plugin = ViewPlugin.fromClass(
    class {
      decorations: DecorationSet;
      constructor(view: EditorView) {
        this.decorations = build(view);
      }
      update(update: ViewUpdate) {
        if (update.docChanged || update.viewportChanged || update.startState.field(field) !== update.state.field(field)) {
          this.decorations = build(update.view);
        }
      }
    },
    { decorations: (value) => value.decorations },
  );
  return { field, extension: [field, plugin] };
}

function marksField<T>(effect: ReturnType<typeof StateEffect.define<T>>, build: (state: EditorState, value: T) => DecorationSet) {
  return StateField.define<DecorationSet>({
    create: () => Decoration.none,
    update(marks, tr) {
      marks = marks.map(tr.changes);
      for (const e of tr.effects) if (e.is(effect)) marks = build(tr.state, e.value);
      return marks;
    },
    provide: (field) => EditorView.decorations.from(field),
  });
}

function lintDecorations(state: EditorState, marks: readonly LintMark[]): DecorationSet {
  const ranges: Range<Decoration>[] = [];
  // Marks past the end of the text (it changed since) are clipped to it, or dropped.
  const length = state.doc.length;
  for (const mark of marks) {
    const start = Math.max(0, mark.start);
    const end = Math.min(length, Math.max(mark.end, start + 1));
    if (start >= end) continue;
    const kind = mark.unfinished ? "unfinished" : mark.severity;
    ranges.push(Decoration.mark({ class: `lint lint-${kind}`, attributes: { title: mark.message } }).range(start, end));
  }
  return Decoration.set(ranges, true);
}

const currentMatchMark = StateField.define<DecorationSet>({
  create: () => Decoration.none,
  update(mark, tr) {
    for (const e of tr.effects) {
      if (!e.is(setCurrentMatch)) continue;
      const span = e.value;
      if (span === null || !inBounds(tr.state, span)) return Decoration.none;
      return Decoration.set(span.end > span.start ? currentMark.range(span.start, span.end) : currentEmpty.range(span.start));
    }
    return tr.docChanged ? Decoration.none : mark;
  },
  provide: (field) => EditorView.decorations.from(field),
});

const shownMatches = visibleSpans(setMatchMarks, matchDecorations);

/**
 * Where the match at `index` of the marked run lies now, after the edits made
 * since the run; null when there is no such match.
 */
export function markedMatch(state: EditorState, index: number): Span | null {
  const { spans, changes } = state.field(shownMatches.field);
  const span = spans[index];
  if (!span) return null;
  if (!changes) return { start: span.start, end: span.end };
  const start = Math.min(changes.mapPos(span.start, 1), state.doc.length);
  return { start, end: Math.max(start, Math.min(changes.mapPos(span.end, -1), state.doc.length)) };
}

/** The number of matches of the marked run. */
export function markedMatchCount(state: EditorState): number {
  return state.field(shownMatches.field).spans.length;
}

export const matchMarks: Extension = [shownMatches.extension, currentMatchMark];
export const lintMarks = marksField(setLintMarks, lintDecorations);
export const insertionMarks = visibleSpans(setInsertionMarks, insertionDecorations).extension;

/** Highlights the part of a field that a row of the Explain tab stands for; null takes it away. */
export const setHoverMark = StateEffect.define<Span | null>();

const hoverDecoration = Decoration.mark({ class: "rx-hover" });

/** The hovered part; an edit takes it away, since the row it came from is redrawn. */
export const hoverMark = StateField.define<DecorationSet>({
  create: () => Decoration.none,
  update(mark, tr) {
    for (const e of tr.effects) {
      if (!e.is(setHoverMark)) continue;
      const span = e.value;
      if (span === null || !inBounds(tr.state, span) || span.end === span.start) return Decoration.none;
      return Decoration.set(hoverDecoration.range(span.start, span.end));
    }
    return tr.docChanged ? Decoration.none : mark;
  },
  provide: (field) => EditorView.decorations.from(field),
});
