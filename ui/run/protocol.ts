// The messages between the page and a matching worker, shared by every engine.
//
// Offsets are UTF-16 code units into the strings the request carried (the text, a
// test string) or into the replaced text. Times are milliseconds.

/** At most this many matches are listed; every engine is run with this cap. */
export const MAX_MATCHES = 20000;

/**
 * The longest replaced text that is ever built, in UTF-16 code units. An
 * empty-matching pattern with a long replacement would otherwise exhaust memory.
 */
export const REPLACED_TEXT_LIMIT = 64 * 1048576;

/** One run, as the page asks for it. */
export interface RunRequest {
  /** Chosen by the sender, increasing; echoed in every message about this run. */
  id: number;
  /** The flavor whose engine runs the pattern: always a run flavor, never a Pomsky id. */
  flavor: string;
  /** The pattern (for a Pomsky flavor, already compiled to its target). */
  source: string;
  flags: string;
  /** The text to search; absent means the text of the previous request to this worker. */
  text?: string;
  /** The replacement template; absent means no replacement is made. */
  replacement?: string;
  /** When true, escapes such as \t in the replacement are read first. */
  replacementEscapes?: boolean;
  /** Test strings, each searched once without g. */
  tests?: string[];
}

/** A stretch of a string, from `start` up to (not including) `end`. */
export interface Span {
  start: number;
  end: number;
}

/** A group that took part in a match. */
export interface GroupSpan extends Span {
  /** The group number, from 1. */
  index: number;
  /** Absent for an unnamed group. */
  name?: string;
}

export interface MatchSpan extends Span {
  /** The groups that took part, in ascending group number. */
  groups: GroupSpan[];
}

export interface ReplacedText {
  /** The whole text with every match replaced. */
  text: string;
  /** Where each of the first MAX_MATCHES insertions lies within `text`. */
  spans: Span[];
  /** How many replacements were made; may exceed the number of spans. */
  count: number;
}

/** The first match in a test string, or null when it has none. */
export type TestOutcome = Span | null;

export interface RunSuccess {
  ok: true;
  /** In text order, at most MAX_MATCHES. */
  matches: MatchSpan[];
  /** More matches exist than are listed. */
  truncated: boolean;
  /** From the end of compiling to the end of the run. */
  elapsed: number;
  /** Present exactly when the request had a replacement. */
  replaced?: ReplacedText;
  /** Present exactly when the request had tests: one outcome per test string, in order. */
  tests?: TestOutcome[];
  /** Present (and true) when the engine may have abandoned a search without saying so. */
  mayHaveGivenUp?: true;
  /** A name for the engine, shown after the time in the status line. */
  engine?: string;
}

export interface RunFailure {
  ok: false;
  /** A message for the user: the engine's own, or one of this system's. */
  error: string;
}

/** A run's answer before the worker stamps it with the request's id. */
export type RunAnswer = RunSuccess | RunFailure;

/** The final message about a run. */
export type RunResult = RunAnswer & { id: number };

/** Sent before the result when the run needs an engine this worker has not loaded yet. */
export interface LoadingNotice {
  id: number;
  /** The flavor id, or "" when the request had none. */
  loading: string;
}

/** Sent once the engine announced by a LoadingNotice is ready and the run starts. */
export interface LoadedNotice {
  id: number;
  loaded: true;
}

export type ProgressNotice = LoadingNotice | LoadedNotice;

/** Asks a native worker which engines it has, and their versions. */
export interface EnginesRequest {
  id: number;
  engines: true;
}

export interface EngineVersion {
  name: string;
  version: string;
  /** The flavors this engine runs. */
  flavors: string[];
}

/** The answer to an EnginesRequest. */
export interface EnginesReport {
  id: number;
  engines: EngineVersion[];
}

/** Asks a native worker to compile a Pomsky expression for a target flavor. */
export interface PomskyRequest {
  id: number;
  /** The Pomsky expression. */
  pomsky: string;
  /** The run flavor to compile for: one of the eight Pomsky targets. */
  target: string;
}

/** One of the Pomsky compiler's findings. Offsets are UTF-16 units into the expression. */
export interface PomskyDiagnostic {
  /** False for a warning. */
  error: boolean;
  message: string;
  help: string | null;
  start: number;
  end: number;
}

/** What the Pomsky compiler made of an expression. */
export interface PomskyCompiled {
  /** The regex for the target, or null when compiling failed. */
  regex: string | null;
  diagnostics: PomskyDiagnostic[];
}

/** The answer to a PomskyRequest: the compiled expression, or why there is none. */
export type PomskyReport = { id: number; pomsky: PomskyCompiled } | { id: number; pomsky: null; error: string };

/** Everything a matching worker posts about runs. */
export type WorkerMessage = ProgressNotice | RunResult;

/** Fails a run whose replaced text would exceed REPLACED_TEXT_LIMIT. */
export class TooLongError extends Error {
  constructor() {
    super(
      `The replaced text would be over ${REPLACED_TEXT_LIMIT / 1048576} million characters, ` +
        "so it isn’t made. Try a pattern that can’t match empty text, or a shorter replacement.",
    );
    this.name = "TooLongError";
  }
}
