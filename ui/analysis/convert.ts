// Converting a pattern between flavors, and the texts that may tell two
// flavors apart: both are the core's (analysis/convert/); this module names
// the calls and their shapes.
import type { Core } from "../core/core";

export interface ConversionNote {
  message: string;
  /** `lost`: the target can't say it; `differs`: written, but may match differently. */
  severity: "lost" | "differs";
}

export interface ConversionInput {
  pattern: string;
  flags: string;
  replacement?: string;
  replacementEscapes?: boolean;
}

export interface Conversion {
  pattern: string;
  flags: string;
  replacement?: string;
  replacementEscapes?: boolean;
  notes: readonly ConversionNote[];
  changed: boolean;
}

/** The conversion from `from` to `to` (run flavors); null only when the core refuses the request. */
export function convertPattern(core: Core, input: ConversionInput, from: string, to: string): Conversion | null {
  const answer = core.call("convertPattern", { ...input, from, to });
  return answer.ok ? answer.value : null;
}

/** Texts on which `flavor`'s reading of the pattern may differ from another flavor's. */
export function witnessProbes(core: Core, flavor: string, pattern: string, flags: string, text: string): string[] {
  const answer = core.call("witnessProbes", { flavor, pattern, flags, text });
  return answer.ok ? answer.value.probes : [];
}

/** A pattern found in pasted source code. */
export interface PastedPattern {
  /** The language as shown: Python, PHP, Java, Kotlin, C#, Go, Rust, JavaScript or Perl. */
  language: string;
  flavor: string;
  pattern: string;
  /** Flag letters gathered from the code. */
  flags: string;
  /** Options named in the code that have no flag here, as written (re.LOCALE). */
  ignored: readonly string[];
  /** The variable the pattern was assigned to. */
  name?: string;
}

/** The patterns in `text` read as source code; empty when it holds none. */
export function findPastedPatterns(core: Core, text: string): PastedPattern[] {
  const answer = core.call("findPastedPatterns", { text });
  return answer.ok ? answer.value : [];
}
