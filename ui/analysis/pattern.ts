// The pattern as the analysis core reads it: the syntax tree, its groups, the
// mode switches it opens with. Every rule lives in the core; this module only
// names the calls and their shapes.
import type { Core } from "../core/core";
import { lintPattern, type PatternLint } from "./lint";
import { type ReplacementGroups, type ReplacementToken, readReplacement } from "./replacement";

export interface PatternNode {
  type: string;
  start: number;
  end: number;
  [field: string]: unknown;
}

export interface GroupEntry {
  number: number;
  name?: string;
}

export interface ParsedPattern {
  root: PatternNode;
  groups: GroupEntry[];
}

export interface LeadingModes {
  /** The letters the opening switches turn on, in order of first appearance. */
  letters: string;
  /** The pattern text of those switches, such as "(?i)(?m)". */
  source: string;
}

/** What every keystroke needs, from one parse and without the tree. */
export interface PatternSummary {
  groups: GroupEntry[];
  leadingModes: LeadingModes;
}

export class PatternAnalysis {
  constructor(private readonly core: Core) {}

  /** The groups and opening mode switches: cheap enough for every keystroke. */
  summary(flavor: string, pattern: string, flags: string): PatternSummary {
    return this.core.value("patternSummary", { flavor, pattern, flags });
  }

  parsesCleanly(flavor: string, pattern: string, flags: string): boolean {
    return this.core.value("parsesCleanly", { flavor, pattern, flags });
  }

  /** The diagnostics and backtracking risks. */
  lint(flavor: string, pattern: string, flags: string): PatternLint {
    return lintPattern(this.core, flavor, pattern, flags);
  }

  /** The replacement's tokens as `flavor` reads it, its references checked against the pattern's groups. */
  replacement(flavor: string, template: string, escapes: boolean, from: ReplacementGroups): ReplacementToken[] {
    return readReplacement(this.core, flavor, template, escapes, from);
  }
}
