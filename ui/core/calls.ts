// The core's functions as the page may call them: one table of names with
// their arguments and answers, so that a misspelt name or a wrong argument is
// a compile error rather than a refusal at run time.
import type { Conversion, ConversionInput, PastedPattern } from "../analysis/convert";
import type { ExplainItem } from "../analysis/explain";
import type { GeneratedCode } from "../panels/code/model";
import type { GroupEntry, LeadingModes, ParsedPattern, PatternSummary } from "../analysis/pattern";
import type { PackedColours, PatternLint } from "../analysis/lint";
import type { ReplacementToken } from "../analysis/replacement";
import type { CatalogueAnswer } from "../catalogue";
import type { ReplacementEscape } from "../run/javascript-run";

interface PatternArgs {
  flavor: string;
  pattern: string;
  flags?: string;
}

export interface CoreCalls {
  catalogue: { args: { versions?: Record<string, string> }; answer: CatalogueAnswer };
  effectiveFlags: { args: { flavor: string; selected: string }; answer: string };
  isFlavorId: { args: { value: unknown }; answer: boolean };
  decodeReplacementEscapes: { args: { text: string }; answer: string };
  replacementEscapes: { args: { text: string }; answer: ReplacementEscape[] };
  webEngineName: { args: { userAgent: string }; answer: string | null };
  parsePattern: { args: PatternArgs; answer: ParsedPattern };
  parsesCleanly: { args: PatternArgs; answer: boolean };
  leadingModes: { args: PatternArgs; answer: LeadingModes };
  patternSummary: { args: PatternArgs; answer: PatternSummary };
  readReplacement: {
    args: { flavor: string; template: string; escapes: boolean } & (
      | { groups: readonly GroupEntry[] }
      | { pattern: string; flags: string }
    );
    answer: ReplacementToken[];
  };
  explainPattern: { args: PatternArgs; answer: ExplainItem[] };
  /** The pattern one part per line with its explanation as comments, for a flavor with free spacing. */
  commentedPattern: { args: PatternArgs; answer: { pattern: string; flags: string } };
  colourPattern: { args: PatternArgs; answer: { spans: PackedColours } };
  colourReplacement: { args: { flavor: string; template: string; escapes: boolean }; answer: { spans: PackedColours } };
  lintPattern: { args: PatternArgs; answer: PatternLint };
  /** Where a quantifier for the atom at `position` goes: its present quantifier, or an empty span. */
  quantifierSlot: { args: PatternArgs & { position: number }; answer: { start: number; end: number } };
  takesQuantifierAt: { args: PatternArgs & { position: number }; answer: boolean };
  isSingleAtom: { args: { flavor: string; text: string; flags?: string }; answer: boolean };
  /** The pattern as a railroad diagram, in SVG units; an empty pattern draws nothing (an empty `svg`). */
  railroadDiagram: {
    args: PatternArgs & { width?: number | null; charWidth?: number; titles?: boolean };
    answer: { svg: string; width: number; height: number };
  };
  convertPattern: { args: ConversionInput & { from: string; to: string }; answer: Conversion };
  /** Code for the pattern in a language (with `language` and `operation`), and always the language menu for the flavor. */
  generateCode: {
    args: PatternArgs & {
      language?: string;
      operation?: string;
      replacement?: string;
      replacementEscapes?: boolean;
      shouldMatch?: readonly string[];
      shouldNotMatch?: readonly string[];
    };
    answer: GeneratedCode;
  };
  /** Patterns in pasted source code. */
  findPastedPatterns: { args: { text: string }; answer: PastedPattern[] };
  /** Texts on which two flavors may disagree about the pattern: the convert bar's candidates for an example. */
  witnessProbes: { args: PatternArgs & { text: string }; answer: { probes: string[] } };
}

export type CoreFunction = keyof CoreCalls;
export type CoreArgs<F extends CoreFunction> = CoreCalls[F]["args"];
export type CoreValue<F extends CoreFunction> = CoreCalls[F]["answer"];
