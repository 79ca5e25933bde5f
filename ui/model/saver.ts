// The stored workspace as a subscriber: 300 ms after the last change of
// anything stored, the record is written. Also where a start begins: the
// state made from what was stored.
import type { Action } from "./actions";
import { selectedLetters } from "./reducer";
import { type RecordSource, SAVE_DELAY_MS, saveWorkspace, type StoredWorkspace, storedRecord } from "./persist";
import { defaultState, type SessionState } from "./state";
import type { Settings } from "./settings";
import type { Store } from "./store";
import type { Timers } from "../run/timers";

/** The live state a start continues from. */
export function stateFromStored(stored: StoredWorkspace, settings: Settings): SessionState {
  const flavor = stored.flavor ?? "javascript";
  const state = defaultState(flavor, { pattern: stored.pattern, replacement: stored.replacement, text: stored.text });
  return {
    ...state,
    patternFlavor: stored.patternFlavor ?? flavor,
    selected: selectedLetters(stored.flags),
    replace: stored.replace ?? false,
    replacementEscapes: stored.replacementEscapes ?? false,
    file: stored.file ? { ...stored.file } : null,
    tests: stored.tests ?? state.tests,
    pipeline: stored.pipeline ?? [],
    tab: stored.tab ?? state.tab,
    matchView: stored.matchView ?? state.matchView,
    explainAs: stored.explainAs ?? state.explainAs,
    codeLanguage: stored.codeLanguage ?? state.codeLanguage,
    codeOperation: stored.codeOperation ?? state.codeOperation,
    textMode: stored.textMode ?? state.textMode,
    side: stored.side ?? state.side,
    project: stored.project ? { ...stored.project, baseline: null } : null,
    settings,
  };
}

/** What is stored, as it stands in the state; `effectiveFlags` of the selected letters. */
export function recordOf(state: SessionState, flags: string): RecordSource {
  const project = state.project
    ? {
        name: state.project.name,
        ...(state.project.path !== undefined ? { path: state.project.path } : {}),
        ...(state.project.savedHash !== undefined ? { savedHash: state.project.savedHash } : {}),
      }
    : null;
  return {
    flavor: state.flavor,
    patternFlavor: state.patternFlavor,
    pattern: state.docs.pattern.toString(),
    flags,
    text: state.docs.text.toString(),
    file: state.file,
    tab: state.tab,
    matchView: state.matchView,
    explainAs: state.explainAs,
    replace: state.replace,
    replacement: state.docs.replacement.toString(),
    replacementEscapes: state.replacementEscapes,
    codeLanguage: state.codeLanguage,
    codeOperation: state.codeOperation,
    textMode: state.textMode,
    tests: state.tests,
    pipeline: state.pipeline,
    side: state.side,
    project,
  };
}

// What the stored record is made of: a change of any of these stores it again.
const STORED_FIELDS = [
  "flavor", "patternFlavor", "selected", "docs", "file", "tab", "matchView", "explainAs", "replace",
  "replacementEscapes", "codeLanguage", "codeOperation", "textMode", "tests", "pipeline", "side", "project",
] as const satisfies readonly (keyof SessionState)[];

function storedSlice(state: SessionState): Partial<SessionState> {
  return Object.fromEntries(STORED_FIELDS.map((field) => [field, state[field]]));
}

export interface Saver {
  /** Writes now, if a write is waiting. */
  flush(): void;
  destroy(): void;
}

/**
 * Stores the workspace 300 ms after the last change; `stored` is called
 * after each write (the text label and the title follow it).
 */
export function saveWorkspaceOnChange(
  store: Store<SessionState, Action>,
  storage: Storage | null,
  timers: Timers,
  effectiveFlags: (state: SessionState) => string,
  stored: () => void = () => {},
): Saver {
  let timer: number | null = null;
  const write = () => {
    timer = null;
    const state = store.state;
    saveWorkspace(storage, storedRecord(recordOf(state, effectiveFlags(state))));
    stored();
  };
  const stop = store.subscribe(storedSlice, () => {
    if (timer !== null) timers.clear(timer);
    timer = timers.set(write, SAVE_DELAY_MS);
  });
  return {
    flush() {
      if (timer === null) return;
      timers.clear(timer);
      write();
    },
    destroy() {
      stop();
      if (timer !== null) timers.clear(timer);
      timer = null;
    },
  };
}
