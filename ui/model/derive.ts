// What the page shows that follows from the state alone: pure functions,
// the costly ones memoised by their inputs' identity. Panels read these
// rather than working them out again.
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
  /** The pattern field is marked invalid. */
  invalid: boolean;
  /** The results stand greyed: an engine error waits out the typing grace. */
  stale: boolean;
}

export function errorLine(state: SessionState): ErrorLine {
  const { engineError } = state.run;
  const shown = engineError !== null && !state.grace.on;
  return { message: shown ? engineError : null, invalid: shown, stale: engineError !== null && state.grace.on };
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

  /** The pattern's groups and opening mode switches as its flavor reads it. */
  summary(state: SessionState): { groups: GroupEntry[]; leadingModes: LeadingModes } {
    return this.summaryOf(state.flavor, state.docs.pattern, this.effectiveFlags(state.flavor, state.selected));
  }
}
