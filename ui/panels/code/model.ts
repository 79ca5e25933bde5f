// The Code tab's rules that need no page: the core's answer typed, the
// language menu's groups, and the check's comparison and sentences.
import type { MatchSpan, SideRunResultLike } from "./types";

export interface CodeLanguageEntry {
  id: string;
  label: string;
  /** The language's usual engine is the current flavor's. */
  runs: boolean;
}

export interface CodeCheck {
  flavor: string;
  source: string;
  flags: string;
  /** The engine's name in the check line. */
  engine?: string;
}

export interface GeneratedCode {
  languages: CodeLanguageEntry[];
  code?: string;
  notes?: string[];
  check?: CodeCheck;
}

export const OPERATIONS = [
  { id: "test", button: "Test", title: "Check whether the text matches" },
  { id: "find", button: "Find all", title: "Loop over every match and its groups" },
  { id: "replace", button: "Replace", title: "Replace matches with the replacement string" },
  {
    id: "tests",
    button: "Unit tests",
    title: "The Tests tab’s test cases as unit tests, in the language’s usual test framework",
  },
] as const;

export const NO_PATTERN = "// Type a pattern to see code for it.";

export function noLanguageText(flavorLabel: string): string {
  return `// Choose a language above for code using this ${flavorLabel} pattern.`;
}

export interface MenuGroup {
  label: string;
  languages: CodeLanguageEntry[];
}

/** The menu's two groups: the flavor's own engine's languages, then the converted ones. */
export function menuGroups(languages: readonly CodeLanguageEntry[], flavorLabel: string): MenuGroup[] {
  return [
    { label: `${flavorLabel}’s engine`, languages: languages.filter((l) => l.runs) },
    { label: "Converted", languages: languages.filter((l) => !l.runs) },
  ];
}

export function pendingText(engine: string): string {
  return `Checking in ${engine}…`;
}

export type CheckClass = "same" | "different" | "pending";

export interface CheckLine {
  text: string;
  cls: CheckClass;
}

/** A match for the check line: its text in curly quotes, cut at 40, and its line. */
export function describeMatch(text: string, match: { start: number; end: number }): string {
  const chars = Array.from(text.slice(match.start, match.end));
  const shown = chars.length > 40 ? chars.slice(0, 40).join("") + "…" : chars.join("");
  let line = 1;
  for (let i = 0; i < match.start; i++) if (text.charCodeAt(i) === 10) line++;
  return `“${shown}” at line ${line}`;
}

function sameGroups(a: MatchSpan, b: MatchSpan): boolean {
  const named = (m: MatchSpan) => new Map(m.groups.filter((g) => g.name).map((g) => [g.name, `${g.start}-${g.end}`]));
  const unnamed = (m: MatchSpan) => m.groups.filter((g) => !g.name).map((g) => `${g.start}-${g.end}`);
  const an = named(a);
  const bn = named(b);
  if (an.size !== bn.size) return false;
  for (const [name, span] of an) if (bn.get(name) !== span) return false;
  const au = unnamed(a);
  const bu = unnamed(b);
  return au.length === bu.length && au.every((span, i) => span === bu[i]);
}

/** The check line for the target engine's run `there`, compared with the workspace's `here`. */
export function compareRuns(
  engine: string,
  text: string,
  here: { matches: MatchSpan[]; truncated: boolean },
  there: SideRunResultLike,
): CheckLine {
  if (there === "timeout") return { text: `${engine} took too long on your text, so this wasn’t checked.`, cls: "different" };
  if (!there.ok) return { text: `${engine} can’t compile this pattern: ${there.error}`, cls: "different" };
  const a = here.matches;
  const b = there.matches;
  const common = Math.min(a.length, b.length);
  for (let k = 0; k < common; k++) {
    const x = a[k];
    const y = b[k];
    if (x.start === y.start && x.end === y.end) {
      if (!sameGroups(x, y)) return { text: `In ${engine} match ${k + 1} (${describeMatch(text, x)}) captures different groups.`, cls: "different" };
      continue;
    }
    return {
      text: `In ${engine} match ${k + 1} differs: here ${describeMatch(text, x)}, there ${describeMatch(text, y)}.`,
      cls: "different",
    };
  }
  if (a.length !== b.length && !here.truncated && !there.truncated) {
    return {
      text: `In ${engine} this finds ${b.length} ${b.length === 1 ? "match" : "matches"} in your text, not ${a.length} as here.`,
      cls: "different",
    };
  }
  const n = a.length;
  if (n === 0) return { text: `Checked in ${engine}: it finds no matches in your text either.`, cls: "same" };
  if (n === 1) return { text: `Checked in ${engine}: it finds the same match in your text.`, cls: "same" };
  return { text: `Checked in ${engine}: it finds the same ${n} matches in your text.`, cls: "same" };
}
