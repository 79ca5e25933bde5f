// The parts of the workspace that travel with it (stored, saved in projects,
// shared): test strings and chain steps, and how they are read back. Reading
// trusts nothing; each reader says what it kept.

export const PATTERN_LIMIT = 200_000;
export const FLAGS_LIMIT = 20;
export const TEXT_LIMIT = 5_000_000;
export const TEST_STRINGS_LIMIT = 1_000;
export const TEST_STRING_LENGTH = 10_000;
const GROUP_KEY_LENGTH = 64;
const GROUPS_LIMIT = 100;
export const PIPELINE_LIMIT = 20;

/** What more a string that should match must meet. */
export interface TestDetail {
  whole?: true;
  found?: string;
  groups?: Record<string, string>;
  replaced?: string;
}

export interface Tests {
  match: readonly string[];
  noMatch: readonly string[];
  details?: readonly (TestDetail | null)[];
}

export interface PipelineStep {
  kind: "replace" | "extract";
  pattern: string;
  flags: string;
  replacement: string;
  replacementEscapes?: true;
  off?: true;
}

export const isText = (value: unknown, limit: number): value is string =>
  typeof value === "string" && value.length <= limit;

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

function readDetail(value: unknown): TestDetail | null {
  if (!isRecord(value)) return null;
  const detail: TestDetail = {};
  if (value.whole === true) detail.whole = true;
  if (isText(value.found, TEST_STRING_LENGTH)) detail.found = value.found;
  if (isText(value.replaced, TEST_STRING_LENGTH)) detail.replaced = value.replaced;
  if (isRecord(value.groups)) {
    const groups: Record<string, string> = {};
    let kept = 0;
    for (const [key, text] of Object.entries(value.groups)) {
      if (kept === GROUPS_LIMIT) break;
      if (key === "" || key.length > GROUP_KEY_LENGTH || !isText(text, TEST_STRING_LENGTH) || text === "") continue;
      groups[key] = text;
      kept++;
    }
    detail.groups = groups;
  }
  return tidyDetail(detail);
}

/**
 * A detail without what asks for nothing: an empty `found`, empty group
 * values, no groups; null when nothing is left.
 */
export function tidyDetail(detail: TestDetail | null | undefined): TestDetail | null {
  if (!detail) return null;
  const tidy: TestDetail = {};
  if (detail.whole === true) tidy.whole = true;
  if (detail.found !== undefined && detail.found !== "") tidy.found = detail.found;
  if (detail.groups) {
    const groups = Object.entries(detail.groups).filter(([, text]) => text !== "");
    if (groups.length > 0) tidy.groups = Object.fromEntries(groups);
  }
  if (detail.replaced !== undefined) tidy.replaced = detail.replaced;
  return Object.keys(tidy).length > 0 ? tidy : null;
}

/** The tests with every detail tidied, and `details` left out when none is left. */
export function tidyTests(tests: Tests): Tests {
  const { match, noMatch } = tests;
  const details = match.map((_, index) => tidyDetail(tests.details?.[index]));
  return details.some((detail) => detail !== null) ? { match, noMatch, details } : { match, noMatch };
}

/**
 * Reads stored test strings: the first 1,000 of each list, a string too long
 * dropped (with its detail, so that the others keep theirs), details cut to
 * their limits and tidied. Null when the value isn't two lists of text at all.
 */
export function readTests(value: unknown): Tests | null {
  if (!isRecord(value)) return null;
  const { match, noMatch } = value;
  if (!Array.isArray(match) || !Array.isArray(noMatch)) return null;
  if (!match.every((item) => typeof item === "string") || !noMatch.every((item) => typeof item === "string")) return null;
  const storedDetails: unknown[] = Array.isArray(value.details) ? value.details : [];
  const kept: string[] = [];
  const details: (TestDetail | null)[] = [];
  for (const [index, text] of (match as string[]).slice(0, TEST_STRINGS_LIMIT).entries()) {
    if (text.length > TEST_STRING_LENGTH) continue;
    kept.push(text);
    details.push(readDetail(storedDetails[index]));
  }
  const noMatchKept = (noMatch as string[]).slice(0, TEST_STRINGS_LIMIT).filter((text) => text.length <= TEST_STRING_LENGTH);
  return tidyTests({ match: kept, noMatch: noMatchKept, details });
}

export function hasTestStrings(tests: Tests): boolean {
  return tests.match.length > 0 || tests.noMatch.length > 0;
}

/** One stored chain step, or null when it isn't one. */
export function readStep(value: unknown): PipelineStep | null {
  if (!isRecord(value)) return null;
  if (value.kind !== "replace" && value.kind !== "extract") return null;
  if (!isText(value.pattern, PATTERN_LIMIT) || !isText(value.flags, FLAGS_LIMIT)) return null;
  if (!isText(value.replacement, PATTERN_LIMIT)) return null;
  if (value.replacementEscapes !== undefined && value.replacementEscapes !== true) return null;
  if (value.off !== undefined && value.off !== true) return null;
  const step: PipelineStep = {
    kind: value.kind,
    pattern: value.pattern,
    flags: value.flags.replace(/\s/g, ""),
    replacement: value.replacement,
  };
  if (value.replacementEscapes === true) step.replacementEscapes = true;
  if (value.off === true) step.off = true;
  return step;
}

/**
 * Reads stored chain steps: the first 20 items, invalid ones dropped; with
 * `strict` (a project file) one invalid item refuses the whole list (null).
 */
export function readPipeline(value: unknown, strict: boolean): PipelineStep[] | null {
  if (!Array.isArray(value)) return null;
  const items = value.slice(0, PIPELINE_LIMIT);
  const steps: PipelineStep[] = [];
  for (const item of items) {
    const step = readStep(item);
    if (step) steps.push(step);
    else if (strict) return null;
  }
  return steps;
}
