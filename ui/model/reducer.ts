// The reducer: the session's every rule about state, as one pure function of
// the state and an action. What it needs to know of flavors comes in `env`,
// which answers from the catalogue and the analysis core and has no state.
import type { FlavorId } from "../catalogue";
import type { Action } from "./actions";
import type { SessionState } from "./state";

export interface ModelEnv {
  isPomskyFlavor(flavor: FlavorId): boolean;
  /** The selected letters that `flavor` has, in its own order. */
  effectiveFlags(flavor: FlavorId, selected: string): string;
  parsesCleanly(flavor: FlavorId, pattern: string, flags: string): boolean;
}

/** Ends the typing grace; stale results of a failed run go with it. */
function endGrace(state: SessionState): SessionState {
  if (!state.grace.on) return state;
  const grace = { on: false, seq: state.grace.seq };
  if (state.run.engineError === null) return { ...state, grace };
  return { ...state, grace, run: { ...state.run, shown: { kind: "none" } } };
}

/**
 * A pattern that its own flavor can't read but the new one can was written
 * for the new one: it becomes the pattern's flavor.
 */
function adoptedPatternFlavor(env: ModelEnv, state: SessionState, flavor: FlavorId): FlavorId {
  const { patternFlavor } = state;
  if (flavor === patternFlavor || env.isPomskyFlavor(flavor) || env.isPomskyFlavor(patternFlavor)) return patternFlavor;
  const pattern = state.docs.pattern.toString();
  const clean = (id: FlavorId) => env.parsesCleanly(id, pattern, env.effectiveFlags(id, state.selected));
  return !clean(patternFlavor) && clean(flavor) ? flavor : patternFlavor;
}

function toggleFlag(state: SessionState, letter: string): string {
  if (state.selected.includes(letter)) return state.selected.replace(letter, "");
  let selected = state.selected + letter;
  // u and v are two modes of one switch in JavaScript.
  if (state.flavor === "javascript" && (letter === "u" || letter === "v")) {
    selected = selected.replace(letter === "u" ? "v" : "u", "");
  }
  return selected;
}

/** The selected letters of a flags string, each once. */
export function selectedLetters(flags: string): string {
  return [...new Set(flags)].join("");
}

/** The current match lasts until the text changes or another run is shown. */
function keepCurrentMatch(before: SessionState, after: SessionState): SessionState {
  if (after.currentMatch === null || (after.run.shown === before.run.shown && after.docs.text === before.docs.text)) return after;
  return { ...after, currentMatch: null };
}

export function createReducer(env: ModelEnv): (state: SessionState, action: Action) => SessionState {
  const reduce = (state: SessionState, action: Action): SessionState => {
    switch (action.type) {
      case "documentChanged": {
        const docs = { ...state.docs, [action.field]: action.doc };
        let next: SessionState = { ...state, docs };
        const byUser = action.origin === "typed" || action.origin === "user";
        if (byUser) next.canUndoNew = false;
        if (action.field === "pattern") {
          if (byUser) {
            next.patternFlavor = state.flavor;
            next.convertBar = null;
          }
          // Typing or deleting ends stepping through the history.
          if (action.origin === "typed") next.historyCursor = null;
          if (action.origin === "typed") next.grace = { on: true, seq: state.grace.seq + 1 };
          else next = endGrace(next);
        } else if (action.field === "text") {
          next.textNotice = null;
          if (byUser && state.file && !state.file.edited) next.file = { ...state.file, edited: true };
        }
        return next;
      }
      case "editorFocused":
        return state.lastEditor === action.field ? state : { ...state, lastEditor: action.field };
      case "patternBlurred":
        return endGrace(state);
      case "graceEnded":
        return action.seq === state.grace.seq ? endGrace(state) : state;
      case "flavorChosen":
        return {
          ...state,
          patternFlavor: adoptedPatternFlavor(env, state, action.flavor),
          flavor: action.flavor,
          convertBar: null,
        };
      case "flagToggled":
        return { ...state, selected: toggleFlag(state, action.letter) };
      case "replaceModeSet":
        return { ...state, replace: action.on };
      case "escapesToggled":
        return { ...state, replacementEscapes: !state.replacementEscapes };
      case "workspaceApplied": {
        const w = action.workspace;
        const next: SessionState = {
          ...state,
          flavor: w.flavor,
          patternFlavor: w.flavor,
          selected: selectedLetters(w.flags),
          replace: w.replace,
          convertBar: null,
        };
        if (w.replacementEscapes !== undefined) next.replacementEscapes = w.replacementEscapes;
        if (w.hadText) next.file = null;
        if (w.tests) next.tests = w.tests;
        if (w.pipeline) next.pipeline = w.pipeline;
        return next;
      }
      case "runPlanned": {
        const run = { ...state.run, latestId: action.id, marks: action.marks };
        if (action.outcome === "empty") {
          Object.assign(run, { engineError: null, shown: { kind: "empty" }, loading: null });
        } else if (action.outcome === "failed") {
          Object.assign(run, { engineError: action.error ?? null, shown: { kind: "none" }, loading: null });
        }
        return { ...state, run };
      }
      case "runLoading":
        if (action.id !== state.run.latestId) return state;
        return { ...state, run: { ...state.run, loading: action.label } };
      case "runAnswered": {
        const { result } = action;
        if (result.id !== state.run.latestId) return state;
        if (!result.ok) {
          // While the user types, the last results stay, greyed, until the grace ends.
          const shown = state.grace.on ? state.run.shown : { kind: "none" as const };
          return { ...state, run: { ...state.run, loading: null, engineError: result.error, shown } };
        }
        const { id: _id, ...success } = result;
        return {
          ...state,
          run: { ...state.run, loading: null, engineError: null, shown: { kind: "answer", result: { ...success, ok: true } } },
        };
      }
      case "runStopped":
        if (action.id !== state.run.latestId) return state;
        return {
          ...state,
          grace: { on: false, seq: state.grace.seq },
          run: { ...state.run, loading: null, engineError: action.message, shown: { kind: "none" } },
        };
      case "fileOpened":
        return { ...state, file: action.file, textNotice: null };
      case "textNotice":
        return { ...state, textNotice: action.message };
      case "tabSelected":
        return { ...state, tab: action.tab, side: true };
      case "explainAsSet":
        return { ...state, explainAs: action.as };
      case "pomskyAnswered":
        return { ...state, pomsky: action.answer };
      case "sideSet":
        return { ...state, side: action.open };
      case "textModeSet":
        return { ...state, textMode: action.mode };
      case "codeLanguageSet":
        return { ...state, codeLanguage: action.language };
      case "codeOperationSet":
        return { ...state, codeOperation: action.operation };
      case "settingsChanged":
        return { ...state, settings: { ...state.settings, ...action.settings } };
      case "themeSet":
        return { ...state, theme: action.theme };
      case "historyChanged":
        return { ...state, history: action.history };
      case "historyStepped":
        return { ...state, historyCursor: action.cursor };
      case "recentChanged":
        return { ...state, recent: action.recent };
      case "catalogueChanged":
        return { ...state, catalogueVersion: state.catalogueVersion + 1 };
      case "projectSet":
        return { ...state, project: action.project };
      case "projectSaved":
        return {
          ...state,
          project: { name: action.name, path: action.path, savedHash: action.savedHash, baseline: action.baseline },
        };
      case "newOffered":
        return { ...state, canUndoNew: action.on };
      case "matchViewSet":
        return { ...state, matchView: action.view };
      case "matchChosen": {
        const count = state.run.shown.kind === "answer" ? state.run.shown.result.matches.length : 0;
        if (action.index < 0 || action.index >= count) return state;
        return { ...state, currentMatch: { index: action.index, wrapped: action.wrapped } };
      }
      case "testsChanged":
        return { ...state, tests: action.tests };
      case "convertBarShown":
        return { ...state, convertBar: action.bar };
      case "convertBarHidden":
        return state.convertBar ? { ...state, convertBar: null } : state;
      case "convertExampleFound":
        if (state.convertBar?.seq !== action.seq) return state;
        return { ...state, convertBar: { ...state.convertBar, example: action.example } };
      case "convertChecked":
        if (state.convertBar?.seq !== action.seq) return state;
        return { ...state, convertBar: { ...state.convertBar, check: action.check } };
      case "conversionApplied": {
        const next: SessionState = { ...state, selected: selectedLetters(action.flags), patternFlavor: state.flavor };
        if (action.replacementEscapes !== undefined) next.replacementEscapes = action.replacementEscapes;
        return next;
      }
      case "testDetailRan": {
        const { shown } = state.run;
        if (shown.kind !== "answer" || shown.result !== action.for) return state;
        const runs = state.testRuns.for === action.for ? [...state.testRuns.runs] : [];
        runs[action.index] = action.run;
        return { ...state, testRuns: { for: action.for, runs } };
      }
    }
  };
  return (state, action) => keepCurrentMatch(state, reduce(state, action));
}
