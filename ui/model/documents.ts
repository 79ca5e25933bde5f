// The parts of the workspace that travel with it (stored, saved in projects,
// shared): test strings and chain steps, and how they are read back. Reading
// trusts nothing; each reader says what it kept.

export const PATTERN_LIMIT = 200_000;
export const FLAGS_LIMIT = 20;
export const TEXT_LIMIT = 5_000_000;
const TEST_STRINGS_LIMIT = 1_000;
const TEST_STRING_LENGTH = 10_000;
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

function readStrings(value: unknown): string[] | null {
  if (!Array.isArray(value)) return null;
  if (!value.every((item) => typeof item === "string")) return null;
  return value.slice(0, TEST_STRINGS_LIMIT).filter((item: string) => item.length <= TEST_STRING_LENGTH);
}

function readDetail(value: unknown): TestDetail | null {
  if (!isRecord(value)) return null;
  const detail: TestDetail = {};
  if (value.whole === true) detail.whole = true;
  if (isText(value.found, TEST_STRING_LENGTH) && value.found !== "") detail.found = value.found;
  if (isText(value.replaced, TEST_STRING_LENGTH)) detail.replaced = value.replaced;
  if (isRecord(value.groups)) {
    const groups: Record<string, string> = {};
    let kept = 0;
    for (const [key, text] of Object.entries(value.groups)) {
      if (kept === GROUPS_LIMIT) break;
      if (key.length > GROUP_KEY_LENGTH || !isText(text, TEST_STRING_LENGTH) || text === "") continue;
      groups[key] = text;
      kept++;
    }
    if (kept > 0) detail.groups = groups;
  }
  return Object.keys(detail).length > 0 ? detail : null;
}

/**
 * Reads stored test strings: lists of text, cut to their limits; a detail
 * that ends up empty becomes null, and `details` goes when all are. Null when
 * the value isn't two lists of text at all.
 */
export function readTests(value: unknown): Tests | null {
  if (!isRecord(value)) return null;
  const match = readStrings(value.match);
  const noMatch = readStrings(value.noMatch);
  if (match === null || noMatch === null) return null;
  const tests: Tests = { match, noMatch };
  if (Array.isArray(value.details)) {
    const details = match.map((_, index) => readDetail((value.details as unknown[])[index]));
    if (details.some((detail) => detail !== null)) return { ...tests, details };
  }
  return tests;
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
