// The replacement as the analysis core reads it: a flat list of tokens in the
// flavor's own syntax (references, escapes, case changes, and what the flavor
// refuses). The rules live in the core; this module names the call and the
// shape of its answer.
import type { Core } from "../core/core";
import type { GroupEntry } from "./pattern";

export type ReplacementTokenKind =
  | "text"
  | "escape"
  | "escaped"
  | "dollar"
  | "percent"
  | "backslash"
  | "match"
  | "before"
  | "after"
  | "input"
  | "last"
  | "highest"
  | "closed"
  | "mark"
  | "group"
  | "missing"
  | "missing-name"
  | "unknown"
  | "numbered-ignored"
  | "literal-ref"
  | "case"
  | "conditional"
  | "variable"
  | "tilde"
  | "expression"
  | "query"
  | "invalid";

export type CaseMode = "upper" | "lower" | "upperNext" | "lowerNext" | "fold" | "quote" | "end";

/** One token; UTF-16 offsets into the template, `end` exclusive. Fields by kind. */
export interface ReplacementToken {
  kind: ReplacementTokenKind;
  start: number;
  end: number;
  /** text, escape, escaped, literal-ref: what is inserted. */
  value?: string;
  /** escape: what it is; missing-name: the name; variable: the variable as written. */
  name?: string;
  /** group, conditional: the group referred to. */
  group?: GroupEntry;
  byName?: boolean;
  /** group in Perl: the other groups of the same name. */
  others?: GroupEntry[];
  /** missing, unknown, numbered-ignored, some invalid: the reference as written. */
  ref?: string;
  /** literal-ref: why it is literal. */
  reason?: "no-group" | "no-names" | "unclosed";
  mode?: CaseMode;
  /** case in Vim: the letter u, U, l, L, e or E. */
  which?: string;
  set?: string;
  unset?: string;
  /** invalid: what the user is told, or the refused text itself. */
  message?: string;
  text?: string;
}

/** What the reader needs besides the template: the pattern's groups, or the pattern to read them from. */
export type ReplacementGroups = { groups: readonly GroupEntry[] } | { pattern: string; flags: string };

export function readReplacement(
  core: Core,
  flavor: string,
  template: string,
  escapes: boolean,
  from: ReplacementGroups,
): ReplacementToken[] {
  return core.value("readReplacement", { flavor, template, escapes, ...from });
}
