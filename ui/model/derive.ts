// What the page shows that follows from the state alone: pure functions,
// the costly ones memoised by their inputs' identity. Panels read these
// rather than working them out again.
import { NO_LINT, type PatternLint, type PatternMark } from "../analysis/lint";
import type { GroupEntry, LeadingModes, PatternAnalysis } from "../analysis/pattern";
import type { Catalogue, FlavorId } from "../catalogue";
import type { RunSuccess } from "../run/protocol";
import { memoize } from "./memo";
import type { RunView, SessionState } from "./state";

const grouped = (n: number) => n.toLocaleString("en-US");

/** The status line of a successful run. */
export function statusLine(result: RunSuccess): string {
  const n = result.matches.length;
  return (
    `${n}${result.truncated ? "+" : ""} ${n === 1 ? "match" : "matches"}${result.mayHaveGivenUp ? " or more" : ""}` +
    ` · ${result.elapsed.toFixed(1)} ms${result.engine ? ` · ${result.engine}` : ""}`
  );
}

/** The count over the result view. */
export function replacementCount(count: number, marked: number): string {
  return (
    `${grouped(count)} ${count === 1 ? "replacement" : "replacements"}` +
    (marked < count ? ` (the first ${grouped(marked)} marked)` : "")
  );
}

/** The status line: an engine loading, the latest answer, or nothing. */
export function statusText(run: RunView): string {
  if (run.loading !== null) return `Loading the ${run.loading} engine…`;
  return run.shown.kind === "answer" ? statusLine(run.shown.result) : "";
}

/** The matches shown in the text. */
export function shownMatches(run: RunView): RunSuccess["matches"] {
  return run.shown.kind === "answer" ? run.shown.result.matches : [];
}

export interface ErrorLine {
  /** The message, or null when the line is hidden. */
  message: string | null;
  /** The tooltip: the message, and the engine's own words when a diagnostic stands in their place. */
  title: string | null;
  /** Every error is something not finished yet, such as an unclosed group. */
  unfinished: boolean;
  /** The pattern field is marked invalid. */
  invalid: boolean;
  /** The results stand greyed: an engine error waits out the typing grace. */
  stale: boolean;
}

/** The warning about a repetition that can backtrack catastrophically, with its fix when there is one. */
export interface BacktrackingHint {
  message: string;
  /** The safer form and the span it replaces. */
  safer: { start: number; end: number; text: string } | null;
}

/**
 * The diagnostics drawn over the pattern: none while the user types; a Pomsky
 * pattern's are its compiler's; any other's the core's, then its backtracking
 * risks as warnings.
 */
export function patternMarks(
  typing: boolean,
  compilerMarks: readonly PatternMark[],
  lint: PatternLint,
  pomsky: boolean,
): readonly PatternMark[] {
  if (typing) return [];
  if (pomsky) return compilerMarks;
  return [
    ...lint.diagnostics,
    ...lint.risks.map((risk): PatternMark => ({ severity: "warning", message: risk.message, start: risk.start, end: risk.end })),
  ];
}

const lowerFirst = (text: string) => text.charAt(0).toLowerCase() + text.slice(1);

/**
 * Marks and messages wait while the user types, and while the convert bar
 * offers patterns from pasted code (the field holds the code, not a pattern).
 */
export function marksWithheld(state: SessionState): boolean {
  return state.grace.on || state.convertBar?.pasted !== undefined;
}

/** The line under the pattern: shown while the engine refuses it, in the words of the first error mark when there is one. */
export function errorLine(state: SessionState, marks: readonly PatternMark[], label: string): ErrorLine {
  const { engineError } = state.run;
  const stale = engineError !== null && marksWithheld(state);
  if (engineError === null || marksWithheld(state)) return { message: null, title: null, unfinished: false, invalid: false, stale };
  const errors = marks.filter((mark) => mark.severity === "error");
  const first = errors[0];
  if (first === undefined) return { message: engineError, title: engineError, unfinished: false, invalid: true, stale };
  const unfinished = errors.every((mark) => mark.unfinished === true);
  const message = unfinished ? `Unfinished: ${lowerFirst(first.message.replace(/\.$/, ""))}.` : first.message;
  const title = message === engineError ? message : `${message}\n${label} says: ${engineError}`;
  return { message, title, unfinished, invalid: !unfinished, stale };
}

/** The backtracking hint, which shares the error line's room and gives way to it. */
export function backtrackingHint(line: ErrorLine, lint: PatternLint, marksShown: boolean): BacktrackingHint | null {
  const risk = lint.risks[0];
  if (risk === undefined || !marksShown || line.message !== null) return null;
  if (risk.safer !== undefined) {
    return {
      message: `${risk.message} ${risk.text} matches the same as ${risk.safer}, without the risk.`,
      safer: { start: risk.start, end: risk.end, text: risk.safer },
    };
  }
  return { message: `${risk.message} ${risk.advice ?? ""}`.trimEnd(), safer: null };
}

/** The derivations that ask the core, each memoised by its inputs. */
export class Derivations {
  constructor(
    private readonly catalogue: Catalogue,
    private readonly analysis: PatternAnalysis,
  ) {}

  /** The flags that reach the engine: the selected letters the flavor has, in its order. */
  readonly effectiveFlags = memoize((flavor: FlavorId, selected: string): string =>
    this.catalogue.effectiveFlags(flavor, selected),
  );

  private readonly summaryOf = memoize(
    (flavor: FlavorId, pattern: unknown, flags: string): { groups: GroupEntry[]; leadingModes: LeadingModes } => {
      if (this.catalogue.isPomskyFlavor(flavor)) return { groups: [], leadingModes: { letters: "", source: "" } };
      return this.analysis.summary(flavor, String(pattern), flags);
    },
  );

  private readonly lintOf = memoize((flavor: FlavorId, pattern: unknown, flags: string): PatternLint => {
    if (this.catalogue.isPomskyFlavor(flavor)) return NO_LINT;
    return this.analysis.lint(flavor, String(pattern), flags);
  });

  /** The core's diagnostics and backtracking risks for the pattern (none for Pomsky, whose compiler speaks). */
  lint(state: SessionState): PatternLint {
    return this.lintOf(state.flavor, state.docs.pattern, this.effectiveFlags(state.flavor, state.selected));
  }

  /** The marks over the pattern, as drawn. */
  patternMarks(state: SessionState): readonly PatternMark[] {
    return this.marksOf(marksWithheld(state), state.run.marks, this.lint(state), this.catalogue.isPomskyFlavor(state.flavor));
  }

  // Memoised so that the marks keep their identity while nothing they come from changes.
  private readonly marksOf = memoize(patternMarks);

  errorLine(state: SessionState): ErrorLine {
    return errorLine(state, this.patternMarks(state), this.catalogue.get(state.flavor).label);
  }

  backtrackingHint(state: SessionState): BacktrackingHint | null {
    return backtrackingHint(this.errorLine(state), this.lint(state), !marksWithheld(state));
  }

  /** The pattern's groups and opening mode switches as its flavor reads it. */
  summary(state: SessionState): { groups: GroupEntry[]; leadingModes: LeadingModes } {
    return this.summaryOf(state.flavor, state.docs.pattern, this.effectiveFlags(state.flavor, state.selected));
  }
}
