// The colours of the pattern and the replacement: the whole text coloured
// again on every change, by a function the flavor decides (the core's
// scanners). Swapping the function, on a change of flavor, flags or escapes,
// recolours at once.
import { Compartment, type EditorState, type Extension, Facet, type Range, StateField } from "@codemirror/state";
import { Decoration, type DecorationSet, EditorView } from "@codemirror/view";
import { COLOUR_CLASSES, type PackedColours } from "../analysis/lint";

/** Colours a field's text: start, end and colour number, three numbers a span, in order. */
export type Colourer = (text: string) => PackedColours;

const noColours: Colourer = () => [];

const colourer = Facet.define<Colourer, Colourer>({ combine: (values) => values.at(-1) ?? noColours });

const colourMarks = COLOUR_CLASSES.map((name) => Decoration.mark({ class: name }));

function colour(state: EditorState): DecorationSet {
  const spans = state.facet(colourer)(state.doc.toString());
  const length = state.doc.length;
  const ranges: Range<Decoration>[] = [];
  let last = 0;
  for (let i = 0; i + 2 < spans.length; i += 3) {
    const start = spans[i] as number;
    const end = Math.min(spans[i + 1] as number, length);
    const mark = colourMarks[spans[i + 2] as number];
    // Ordered and apart, as the core gives them; anything else is skipped, not thrown.
    if (mark === undefined || start < last || end <= start) continue;
    ranges.push(mark.range(start, end));
    last = end;
  }
  return Decoration.set(ranges);
}

const colours = StateField.define<DecorationSet>({
  create: colour,
  update(value, tr) {
    if (tr.docChanged || tr.startState.facet(colourer) !== tr.state.facet(colourer)) return colour(tr.state);
    return value;
  },
  provide: (field) => EditorView.decorations.from(field),
});

/** One field's colouring, its colourer swappable through `reconfigure`. */
export class Colouring {
  private readonly compartment = new Compartment();

  extension(initial: Colourer = noColours): Extension {
    return [this.compartment.of(colourer.of(initial)), colours];
  }

  reconfigure(view: EditorView, next: Colourer): void {
    view.dispatch({ effects: this.compartment.reconfigure(colourer.of(next)) });
  }
}
