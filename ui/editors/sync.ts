// The one module that carries state into the editors: match marks and the
// current match into the text, the replaced text and its marks into the
// result view, diagnostics onto the pattern, and the flavor's behaviour and
// colours into both fields. Everything goes in as effects and program changes; nothing
// here touches editor DOM.
import { colourPattern, colourReplacement } from "../analysis/lint";
import type { Catalogue } from "../catalogue";
import type { Core } from "../core/core";
import type { Action } from "../model/actions";
import { type Derivations, shownMatches } from "../model/derive";
import type { SessionState } from "../model/state";
import type { Store } from "../model/store";
import { hasQuotes } from "../panels/toolbar/model";
import { type Editors, replaceDocument } from "./editors";
import { EditorView } from "@codemirror/view";
import { markedMatch, setCurrentMatch, setInsertionMarks, setLintMarks, setMatchMarks } from "./marks";

export function syncEditors(
  store: Store<SessionState, Action>,
  editors: Editors,
  catalogue: Catalogue,
  derive: Derivations,
  core: Core,
): () => void {
  const stops = [
    store.subscribe(
      (state) => shownMatches(state.run),
      (matches) => editors.text.dispatch({ effects: setMatchMarks.of(matches) }),
      { equal: Object.is },
    ),
    // The current match is selected, brought to the middle and marked; without one, only the mark goes.
    store.subscribe(
      (state) => state.currentMatch,
      (current) => {
        const text = editors.text;
        const span = current ? markedMatch(text.state, current.index) : null;
        if (!span) {
          text.dispatch({ effects: setCurrentMatch.of(null) });
          return;
        }
        text.dispatch({
          selection: { anchor: span.start, head: span.end },
          effects: [setCurrentMatch.of(span), EditorView.scrollIntoView(span.start, { y: "center" })],
        });
      },
      { equal: Object.is },
    ),
    store.subscribe(
      (state) => ({ shown: state.run.shown, text: state.run.shown.kind === "empty" ? state.docs.text : null }),
      ({ shown, text }) => {
        const replaced =
          shown.kind === "answer"
            ? (shown.result.replaced ?? null)
            : shown.kind === "empty" && text !== null
              ? { text: text.toString(), spans: [], count: 0 }
              : null;
        replaceDocument(editors.result, replaced?.text ?? "");
        editors.result.dispatch({ effects: setInsertionMarks.of(replaced?.spans ?? []) });
      },
    ),
    // Diagnostics wait, like the error line, until typing pauses.
    store.subscribe(
      (state) => derive.patternMarks(state),
      (marks) => editors.pattern.dispatch({ effects: setLintMarks.of(marks) }),
      { equal: Object.is },
    ),
    store.subscribe(
      (state) => ({
        flavor: state.flavor,
        flags: derive.effectiveFlags(state.flavor, state.selected),
        escapes: state.replacementEscapes,
      }),
      ({ flavor, flags, escapes }) =>
        editors.setColourers({
          pattern: (text) => colourPattern(core, flavor, text, flags),
          replacement: (text) => colourReplacement(core, flavor, text, escapes),
        }),
      { immediately: true },
    ),
    store.subscribe(
      (state) => ({ flavor: state.flavor, flags: derive.effectiveFlags(state.flavor, state.selected) }),
      ({ flavor, flags }) =>
        editors.setBehaviour({
          pomsky: catalogue.isPomskyFlavor(flavor),
          flags,
          quotes: hasQuotes(catalogue.runFlavor(flavor)),
          hasX: catalogue.hasFlag(flavor, "x"),
        }),
    ),
  ];
  return () => stops.forEach((stop) => stop());
}
