// What the core says about the pattern as it is typed: the colours of the
// pattern and replacement, the diagnostics, and the repetitions that can
// backtrack catastrophically. Every rule lives in the core; this module names
// the calls and their shapes.
import type { Core } from "../core/core";

/** The colour classes, in the order of the core's colour numbers. */
export const COLOUR_CLASSES = ["rx-escape", "rx-class", "rx-group", "rx-quant", "rx-anchor", "rx-dot", "rx-comment"] as const;

/** Colour spans as the core packs them: start, end and colour number, three numbers a span. */
export type PackedColours = readonly number[];

export interface PatternDiagnostic {
  start: number;
  end: number;
  message: string;
  severity: "error" | "warning";
  /** Something the user has not finished writing, such as an unclosed group. */
  unfinished: boolean;
}

/** A diagnostic drawn over the pattern, its message as tooltip. */
export interface PatternMark {
  severity: "error" | "warning";
  message: string;
  start: number;
  end: number;
  /** An unterminated construct: drawn dotted, and the error line says "Unfinished". */
  unfinished?: boolean;
}

export interface BacktrackingRisk {
  start: number;
  end: number;
  /** The risky repetition's source, shortened. */
  text: string;
  message: string;
  /** A text that matches the same without the risk, when there is one. */
  safer?: string;
  advice?: string;
}

export interface PatternLint {
  diagnostics: readonly PatternDiagnostic[];
  risks: readonly BacktrackingRisk[];
}

export const NO_LINT: PatternLint = { diagnostics: [], risks: [] };

/** The pattern's colours; none when the core refuses (it only does for a broken request). */
export function colourPattern(core: Core, flavor: string, pattern: string, flags: string): PackedColours {
  const answer = core.call("colourPattern", { flavor, pattern, flags });
  return answer.ok ? answer.value.spans : [];
}

export function colourReplacement(core: Core, flavor: string, template: string, escapes: boolean): PackedColours {
  const answer = core.call("colourReplacement", { flavor, template, escapes });
  return answer.ok ? answer.value.spans : [];
}

export function lintPattern(core: Core, flavor: string, pattern: string, flags: string): PatternLint {
  if (pattern === "") return NO_LINT;
  const answer = core.call("lintPattern", { flavor, pattern, flags });
  return answer.ok ? answer.value : NO_LINT;
}

/** The core's answers on where a quantifier goes in `pattern`. */
export function quantifierPlaces(core: Core, flavor: string, pattern: string, flags: string) {
  return {
    slot: (position: number) => core.value("quantifierSlot", { flavor, pattern, flags, position }),
    takes: (position: number) => core.value("takesQuantifierAt", { flavor, pattern, flags, position }),
  };
}
