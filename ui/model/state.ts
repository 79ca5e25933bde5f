// The session's state: one immutable value that every panel reads and only
// the reducer makes anew. The documents themselves are CodeMirror `Text`
// values, owned by the editors and mirrored here, so that derivations can be
// memoised by their identity.
import { Text } from "@codemirror/state";
import type { FlavorId } from "../catalogue";
import type { MatchSpan, RunSuccess } from "../run/protocol";
import type { Conversion, ConversionNote } from "../analysis/convert";
import type { PatternMark } from "../analysis/lint";
import type { PipelineStep, Tests } from "./documents";
import type { HistoryEntry } from "./history";
import type { RecentEntry } from "./recent";
import { DEFAULT_SETTINGS, type Settings, type Theme } from "./settings";

export const SIDE_TABS = ["explain", "matches", "tests", "debug", "library", "code", "compare", "pipeline"] as const;
export type SideTab = (typeof SIDE_TABS)[number];
export const MATCH_VIEWS = ["details", "lines", "values", "groups"] as const;
export type MatchView = (typeof MATCH_VIEWS)[number];
export const CODE_OPERATIONS = ["test", "find", "replace", "tests"] as const;
export type CodeOperation = (typeof CODE_OPERATIONS)[number];
export type ExplainAs = "tree" | "diagram";
export type TextMode = "text" | "files";
export type EditorField = "pattern" | "replacement" | "text";

/** What the Pomsky compiler made of `source` for `target`: the regex, or null when it made none. */
export interface PomskyAnswer {
  source: string;
  target: string;
  regex: string | null;
}

/** The text file the test text came from. */
export interface OpenedFile {
  name: string;
  path?: string;
  size: number;
  edited: boolean;
}

/** The three documents the user edits. */
export interface Documents {
  pattern: Text;
  replacement: Text;
  text: Text;
}

/** The project as last saved or opened: the documents, and the rest as one fingerprint. */
export interface Baseline extends Documents {
  rest: string;
}

export interface Project {
  name: string;
  path?: string;
  savedHash?: string;
  /** Null when the workspace is known to differ from the saved file. */
  baseline: Baseline | null;
}

/** What the page shows of the latest run. */
export type ShownRun =
  | { kind: "none" }
  /** An empty pattern: no matches, the whole text as the result, no status. */
  | { kind: "empty" }
  | { kind: "answer"; result: RunSuccess };

export interface RunView {
  /** The newest run id; messages about any other are ignored. */
  latestId: number;
  /** The engine's label while the latest run waits for it to load. */
  loading: string | null;
  engineError: string | null;
  shown: ShownRun;
  /** Diagnostics drawn over the pattern (the Pomsky compiler's). */
  marks: readonly PatternMark[];
}

/** A string that should match, run alone to check its groups and replacement. */
export interface TestDetailRun {
  /** The first match with its groups; null when none, or the run failed or timed out. */
  match: MatchSpan | null;
  /** The string with the replacement made; null without one. */
  replaced: string | null;
  replaceOn: boolean;
}

/** The Tests tab's detail runs for one shown answer, by should-match index. */
export interface TestRuns {
  for: RunSuccess | null;
  runs: readonly (TestDetailRun | undefined)[];
}

/** A conversion the convert bar shows: from the flavor the pattern is written in to the current one. */
export interface ShownConversion {
  from: FlavorId;
  to: FlavorId;
  /** The run flavors the two patterns run in (a Pomsky flavor's target). */
  fromRun: FlavorId;
  toRun: FlavorId;
  /** The pattern, flags and replacement converted (for a Pomsky source, its compiled regex). */
  source: { pattern: string; flags: string; replacement?: string };
  result: Conversion;
  /** Replace mode was on: the replacement was converted too. */
  withReplacement: boolean;
}

/** The example on which the two flavors part ways, while and after it is looked for. */
export type ConvertExample =
  | { kind: "none" }
  | { kind: "looking" }
  | { kind: "found"; text: string; here: string | null; there: string | null; added: boolean }
  | { kind: "notFound" };

/** Running both patterns on the test text and test strings. */
export type ConvertCheck =
  | { kind: "none" }
  | { kind: "checking" }
  | { kind: "same" }
  | { kind: "differs"; message: string }
  | { kind: "unavailable"; message: string };

/** A pattern from pasted code, as the bar offers it. */
export interface PastedChoice {
  flavor: FlavorId;
  pattern: string;
  /** The flavor's flags it will get. */
  flags: string;
  /** The variable it was assigned to, if any. */
  name?: string;
}

/** What the convert bar shows; null while it is hidden. */
export interface ConvertBar {
  /** Each bar shown gets a new number, so a late check or example for an older one is dropped. */
  seq: number;
  title: string;
  /** The conversion shown, and applied by "Convert" when `offer` is set; null for a notice. */
  conversion: ShownConversion | null;
  /** "Convert" is offered: the conversion changed something and isn't applied yet. */
  offer: boolean;
  notes: readonly ConversionNote[];
  example: ConvertExample;
  check: ConvertCheck;
  /** Patterns found in code pasted as the whole pattern; while they are offered, the pattern has no marks. */
  pasted?: readonly PastedChoice[];
}

export interface SessionState {
  flavor: FlavorId;
  /** The flavor the pattern was written for. */
  patternFlavor: FlavorId;
  /** The selected flag letters, each once, in the order chosen; only `effectiveFlags` of them run. */
  selected: string;
  replace: boolean;
  replacementEscapes: boolean;
  docs: Documents;
  file: OpenedFile | null;
  /** A message about the text's file (a failed open), shown in the text label until the next change. */
  textNotice: string | null;
  tests: Tests;
  /** Detail runs count only for the answer they were made after. */
  testRuns: TestRuns;
  pipeline: readonly PipelineStep[];
  tab: SideTab;
  matchView: MatchView;
  explainAs: ExplainAs;
  /** The Pomsky compiler's latest answer, which the Explain tab explains in the pattern's place. */
  pomsky: PomskyAnswer | null;
  codeLanguage: string;
  codeOperation: CodeOperation;
  textMode: TextMode;
  /** The side panel is unfolded. */
  side: boolean;
  project: Project | null;
  /** Errors wait while the user types; `seq` tells one spell of typing from the next. */
  grace: { on: boolean; seq: number };
  run: RunView;
  settings: Settings;
  /** The theme chosen in the page ("system" follows the desktop). */
  theme: Theme;
  /** Patterns tried, newest first. */
  history: readonly HistoryEntry[];
  /** While stepping through the history with Alt+Up and Alt+Down: the entry shown; otherwise null. */
  historyCursor: number | null;
  /** Files and folders opened, newest first. */
  recent: readonly RecentEntry[];
  /** Bumped when the catalogue's titles changed (engine versions arrived). */
  catalogueVersion: number;
  /** The editor that had the focus last: undo and redo act on it. */
  lastEditor: EditorField;
  /** New can be undone (until the user types). */
  canUndoNew: boolean;
  /**
   * The match stepped to or clicked, by its index in the shown run, until the
   * text changes or another run is shown; `wrapped` when the step started over.
   */
  currentMatch: { index: number; wrapped: boolean } | null;
  convertBar: ConvertBar | null;
}

export const EMPTY_TESTS: Tests = { match: [], noMatch: [] };

export function initialRunView(): RunView {
  return { latestId: 0, loading: null, engineError: null, shown: { kind: "none" }, marks: [] };
}

/** A state with every default, for `flavor` and the given documents. */
export function defaultState(flavor: FlavorId, docs: { pattern: string; replacement?: string; text?: string }): SessionState {
  return {
    flavor,
    patternFlavor: flavor,
    selected: "g",
    replace: false,
    replacementEscapes: false,
    docs: {
      pattern: Text.of(docs.pattern.split(/\r\n|\r|\n/)),
      replacement: Text.of((docs.replacement ?? "").split(/\r\n|\r|\n/)),
      text: Text.of((docs.text ?? "").split(/\r\n|\r|\n/)),
    },
    file: null,
    textNotice: null,
    tests: EMPTY_TESTS,
    testRuns: { for: null, runs: [] },
    pipeline: [],
    tab: "explain",
    matchView: "details",
    explainAs: "tree",
    pomsky: null,
    codeLanguage: "javascript",
    codeOperation: "find",
    textMode: "text",
    side: true,
    project: null,
    grace: { on: false, seq: 0 },
    run: initialRunView(),
    settings: DEFAULT_SETTINGS,
    theme: "system",
    history: [],
    historyCursor: null,
    recent: [],
    catalogueVersion: 0,
    lastEditor: "pattern",
    canUndoNew: false,
    currentMatch: null,
    convertBar: null,
  };
}
