// Everything that can change the session's state, as typed values. Each is
// handled in one place, the reducer.
import type { Text } from "@codemirror/state";
import type { FlavorId } from "../catalogue";
import type { PatternMark } from "../analysis/lint";
import type { RunResult, RunSuccess } from "../run/protocol";
import type { PipelineStep, Tests } from "./documents";
import type { HistoryEntry } from "./history";
import type { RecentEntry } from "./recent";
import type { Settings, Theme } from "./settings";
import type { ConvertBar, ConvertCheck, ConvertExample } from "./state";
import type { Baseline, CodeOperation, EditorField, MatchView, OpenedFile, Project, SideTab, TestDetailRun } from "./state";
import type { ExplainAs, PomskyAnswer } from "./state";

/**
 * Where a document change came from: `typed` (typing or deleting), `user`
 * (any other edit: paste, drop, undo), `program` (loading, converting) or
 * `fileLoad` (a file or a workspace put in as the text).
 */
export type ChangeOrigin = "typed" | "user" | "program" | "fileLoad";

/** A workspace loaded into the live one (stored, project, library, New). */
export interface AppliedWorkspace {
  flavor: FlavorId;
  flags: string;
  /** Replace mode is on exactly when the workspace has a replacement. */
  replace: boolean;
  replacementEscapes?: boolean;
  /** Present when the workspace had a text: the opened file is forgotten. */
  hadText: boolean;
  /** Absent keeps the current tests and chain. */
  tests?: Tests;
  pipeline?: readonly PipelineStep[];
}

export type Action =
  | { type: "documentChanged"; field: EditorField; doc: Text; origin: ChangeOrigin }
  | { type: "editorFocused"; field: EditorField }
  | { type: "patternBlurred" }
  | { type: "graceEnded"; seq: number }
  | { type: "flavorChosen"; flavor: FlavorId }
  | { type: "flagToggled"; letter: string }
  | { type: "replaceModeSet"; on: boolean }
  | { type: "escapesToggled" }
  | { type: "workspaceApplied"; workspace: AppliedWorkspace }
  | { type: "runPlanned"; id: number; outcome: "run" | "empty" | "failed"; error?: string; marks: readonly PatternMark[] }
  | { type: "runLoading"; id: number; label: string }
  | { type: "runAnswered"; result: RunResult }
  | { type: "runStopped"; id: number; message: string }
  | { type: "fileOpened"; file: OpenedFile | null }
  | { type: "textNotice"; message: string | null }
  | { type: "tabSelected"; tab: SideTab }
  | { type: "explainAsSet"; as: ExplainAs }
  | { type: "pomskyAnswered"; answer: PomskyAnswer }
  | { type: "sideSet"; open: boolean }
  | { type: "textModeSet"; mode: "text" | "files" }
  | { type: "codeLanguageSet"; language: string }
  | { type: "codeOperationSet"; operation: CodeOperation }
  | { type: "settingsChanged"; settings: Partial<Settings> }
  | { type: "themeSet"; theme: Theme }
  /** The history after a record, a removal or Clear all (the rules are history.ts's). */
  | { type: "historyChanged"; history: readonly HistoryEntry[] }
  | { type: "historyStepped"; cursor: number | null }
  | { type: "catalogueChanged" }
  | { type: "recentChanged"; recent: readonly RecentEntry[] }
  | { type: "projectSet"; project: Project | null }
  | { type: "projectSaved"; name: string; path: string; savedHash: string; baseline: Baseline }
  | { type: "newOffered"; on: boolean }
  | { type: "matchViewSet"; view: MatchView }
  /** A match of the shown run becomes the current one (a step, or a click in the Matches panel). */
  | { type: "matchChosen"; index: number; wrapped: boolean }
  /** The test strings as the Tests tab edited them. */
  | { type: "testsChanged"; tests: Tests }
  | { type: "convertBarShown"; bar: ConvertBar }
  | { type: "convertBarHidden" }
  | { type: "convertExampleFound"; seq: number; example: ConvertExample }
  | { type: "convertChecked"; seq: number; check: ConvertCheck }
  /** A conversion applied: its flags (and escapes) become the workspace's; the pattern is now written in the current flavor. */
  | { type: "conversionApplied"; flags: string; replacementEscapes?: boolean }
  /** A should-match string's detail run, made after the answer `for`. */
  | { type: "testDetailRan"; for: RunSuccess; index: number; run: TestDetailRun };
