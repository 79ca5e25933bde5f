// Marks drawn over the editors from run results: the matches and their groups
// in the text, and the inserted spans in the result view. Each set of marks is a
// field changed only by its effect, and maps through edits until the next run.
import { type EditorState, type Range, StateEffect, StateField } from "@codemirror/state";
import { Decoration, type DecorationSet, EditorView, WidgetType } from "@codemirror/view";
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
const insertedMark = Decoration.mark({ class: "r" });
const emptyInsertion = Decoration.widget({ widget: new EmptySpanWidget("r-empty"), side: 1 });

/** A diagnostic drawn over the pattern, its message as tooltip. */
export interface LintMark {
  severity: "error" | "warning";
  message: string;
  start: number;
  end: number;
}

/** Replaces the diagnostics drawn over the pattern. */
export const setLintMarks = StateEffect.define<readonly LintMark[]>();

/** Replaces the match marks of the text; an empty list clears them. */
export const setMatchMarks = StateEffect.define<readonly MatchSpan[]>();
/** Replaces the marks of the inserted spans in the result view. */
export const setInsertionMarks = StateEffect.define<readonly Span[]>();

function inBounds(state: EditorState, span: Span): boolean {
  return span.start >= 0 && span.start <= span.end && span.end <= state.doc.length;
}

function matchDecorations(state: EditorState, matches: readonly MatchSpan[]): DecorationSet {
  const ranges: Range<Decoration>[] = [];
  matches.forEach((match, index) => {
    if (!inBounds(state, match)) return;
    if (match.end > match.start) {
      ranges.push((index % 2 === 0 ? matchMarkA : matchMarkB).range(match.start, match.end));
    } else {
      ranges.push(emptyMatch.range(match.start));
    }
    for (const group of match.groups) {
      if (group.end > group.start && inBounds(state, group)) {
        ranges.push(groupMarks[(group.index - 1) % 6].range(group.start, group.end));
      }
    }
  });
  return Decoration.set(ranges, true);
}

function insertionDecorations(state: EditorState, spans: readonly Span[]): DecorationSet {
  const ranges: Range<Decoration>[] = [];
  for (const span of spans) {
    if (!inBounds(state, span)) continue;
    ranges.push(span.end > span.start ? insertedMark.range(span.start, span.end) : emptyInsertion.range(span.start));
  }
  return Decoration.set(ranges, true);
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
  for (const mark of marks) {
    const span = { start: mark.start, end: Math.max(mark.end, mark.start) };
    if (!inBounds(state, span) || span.end === span.start) continue;
    ranges.push(
      Decoration.mark({ class: `lint lint-${mark.severity}`, attributes: { title: mark.message } }).range(span.start, span.end),
    );
  }
  return Decoration.set(ranges, true);
}

export const matchMarks = marksField(setMatchMarks, matchDecorations);
export const lintMarks = marksField(setLintMarks, lintDecorations);
export const insertionMarks = marksField(setInsertionMarks, insertionDecorations);
