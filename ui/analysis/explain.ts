// The pattern described part by part, as the analysis core explains it: a
// tree of rows, each with a sentence, a badge and the span it describes. The
// wording lives in the core; this module names the call and its shape.
import type { Core } from "../core/core";

export type ExplainBadge =
  | "literal"
  | "char"
  | "shorthand"
  | "property"
  | "class"
  | "dot"
  | "quantifier"
  | "anchor"
  | "alternation"
  | "group"
  | "lookaround"
  | "backref"
  | "verb"
  | "comment"
  | "error";

export type ExplainVariant = "negated" | "lazy" | "possessive";

/** One row; UTF-16 offsets into the pattern, `end` exclusive. */
export interface ExplainItem {
  start: number;
  end: number;
  badge: ExplainBadge;
  /** A short sign for the badge; absent (or longer than six characters) means the badge's own. */
  glyph?: string;
  variant?: ExplainVariant;
  label: string;
  /** An error, or a part that matches nothing. */
  warn?: true;
  /** Something not finished writing yet. */
  unfinished?: true;
  children: ExplainItem[];
}

/** The rows of `pattern` read as `flavor` under `flags`; none for an empty pattern. */
export function explainPattern(core: Core, flavor: string, pattern: string, flags: string): ExplainItem[] {
  return core.value("explainPattern", { flavor, pattern, flags });
}
