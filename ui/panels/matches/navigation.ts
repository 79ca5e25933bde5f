// Stepping from match to match: the step itself (from the text's selection
// and the current match), a jump to a listed match, and the pattern field's
// keys. A step only names the new current match; the editors' sync selects
// it, brings it to the middle and marks it.
import { type Extension, Prec } from "@codemirror/state";
import { type EditorView, keymap } from "@codemirror/view";
import { markedMatch } from "../../editors/marks";
import type { Action } from "../../model/actions";
import { shownMatches } from "../../model/derive";
import type { SessionState } from "../../model/state";
import type { Store } from "../../model/store";
import { stepTarget } from "./model";

type SessionStore = Store<SessionState, Action>;

/** Goes to the next (1) or previous (−1) match from the selection in `text`; nothing without matches. */
export function goToMatch(store: SessionStore, text: EditorView, direction: 1 | -1): void {
  const state = store.state;
  // The match list is drawn over the text only in Text mode.
  if (state.textMode !== "text") return;
  const count = shownMatches(state.run).length;
  const positions = {
    count,
    // Where each match is now, after any edit since its run.
    at: (index: number) => markedMatch(text.state, index) ?? { start: Number.MAX_SAFE_INTEGER, end: Number.MAX_SAFE_INTEGER },
  };
  const { from, to } = text.state.selection.main;
  const target = stepTarget(positions, state.currentMatch?.index ?? null, { start: from, end: to }, direction);
  if (target) store.dispatch({ type: "matchChosen", index: target.index, wrapped: target.wrapped });
}

/** Makes a listed match the current one and gives the text the focus. */
export function jumpToMatch(store: SessionStore, text: EditorView, index: number): void {
  store.dispatch({ type: "matchChosen", index, wrapped: false });
  text.focus();
}

/**
 * The pattern field's keys: Enter and Ctrl+Enter go to the next match, Shift+Enter
 * to the previous; Enter breaks the line instead while the pattern is
 * multi-line. Ahead of the editor's own Enter.
 */
export function matchKeys(go: (direction: 1 | -1) => void, multiLine: () => boolean): Extension {
  const step = (direction: 1 | -1) => () => {
    go(direction);
    return true;
  };
  return Prec.high(
    keymap.of([
      { key: "Enter", run: () => (multiLine() ? false : step(1)()) },
      { key: "Ctrl-Enter", run: step(1) },
      { key: "Meta-Enter", run: step(1) },
      { key: "Shift-Enter", run: step(-1) },
    ]),
  );
}
