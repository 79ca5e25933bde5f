// What the Tests tab decides, without the page: each string's verdict and
// its reasons, the tab's count, which strings need a run of their own, and
// the edits of the lists. Edits keep `details` aligned with the strings that
// should match and tidy, so what is stored never holds an empty detail.
import type { GroupEntry } from "../../analysis/pattern";
import { type TestDetail, type Tests, tidyTests } from "../../model/documents";
import type { TestDetailRun } from "../../model/state";
import type { MatchSpan, TestOutcome } from "../../run/protocol";

export type TestVerdictState = "pass" | "fail" | "idle";

export interface TestVerdict {
  state: TestVerdictState;
  tooltip: string;
}

export const CANT_RUN = "The pattern can’t run right now";
export const CHECKING = "Checking its groups and replacement…";
export const HINT =
  "Each string is searched on its own, with the pattern as written. ⋯ on a string that should match asks more of it: the whole string, the exact match, its groups, or the replacement.";
export const MORE_TOOLTIP = "Ask more of it: the whole string, the exact match, its groups, the replacement";
export const MORE_NAME = "More to check";
export const REMOVE_TOOLTIP = "Remove this string";
export const WHOLE_LABEL = " The match is the whole string";
export const FOUND_LABEL = "Matches exactly";
export const FOUND_PLACEHOLDER = "the text the first match is";
export const GROUP_PLACEHOLDER = "anything";
export const REPLACED_LABEL = "Replaced";
export const REPLACED_PLACEHOLDER = "the string with the replacement made (Replace on)";

export type ListName = "match" | "noMatch";

export const SECTIONS: Record<ListName, { title: string; add: string; placeholder: string }> = {
  match: {
    title: "Should match",
    add: "+ Add a string that should match",
    placeholder: "text the pattern must find",
  },
  noMatch: {
    title: "Should not match",
    add: "+ Add a string that should not match",
    placeholder: "text the pattern must not find",
  },
};

export const GLYPHS: Record<TestVerdictState, string> = { pass: "✓", fail: "✗", idle: "·" };

const json = (value: string | null): string => JSON.stringify(value);

/** The accessible name of a string's field: its section and its place, from 1. */
export function stringName(list: ListName, index: number): string {
  return `${SECTIONS[list].title}, string ${index + 1}`;
}

/** Group or replacement expectations, which only a run of the string alone can check. */
export function needsDetailRun(detail: TestDetail | null | undefined): boolean {
  if (!detail) return false;
  return detail.replaced !== undefined || Object.values(detail.groups ?? {}).some((text) => text !== "");
}

function found(text: string, outcome: NonNullable<TestOutcome>): string {
  return `found “${text.slice(outcome.start, outcome.end)}” at ${outcome.start}`;
}

/** How a group expectation's key is written in a reason: a name in curly quotes, a number bare. */
function keyShown(key: string): string {
  return /^\d+$/.test(key) ? key : `“${key}”`;
}

function groupIn(match: MatchSpan | null, key: string) {
  if (!match) return undefined;
  if (/^\d+$/.test(key)) {
    const number = Number(key);
    return match.groups.find((group) => group.index === number);
  }
  return match.groups.find((group) => group.name === key);
}

/** Why a string that should match and did match still fails its detail, in order. */
export function detailReasons(
  text: string,
  outcome: NonNullable<TestOutcome>,
  detail: TestDetail,
  run: TestDetailRun | undefined,
): string[] {
  const reasons: string[] = [];
  const matched = text.slice(outcome.start, outcome.end);
  if (detail.whole && (outcome.start !== 0 || outcome.end !== text.length)) {
    reasons.push(`the match ${json(matched)} isn’t the whole string`);
  }
  if (detail.found !== undefined && detail.found !== "" && detail.found !== matched) {
    reasons.push(`it found ${json(matched)}, not ${json(detail.found)}`);
  }
  if (!needsDetailRun(detail) || !run) return reasons;
  for (const [key, expected] of Object.entries(detail.groups ?? {})) {
    if (expected === "") continue;
    const group = groupIn(run.match, key);
    if (!group) reasons.push(`group ${keyShown(key)} took no part, not ${json(expected)}`);
    else {
      const actual = text.slice(group.start, group.end);
      if (actual !== expected) reasons.push(`group ${keyShown(key)} is ${json(actual)}, not ${json(expected)}`);
    }
  }
  if (detail.replaced !== undefined) {
    if (!run.replaceOn) reasons.push("turn Replace on to check the replacement");
    else if (run.replaced !== detail.replaced) reasons.push(`replacing gives ${json(run.replaced)}, not ${json(detail.replaced)}`);
  }
  return reasons;
}

/**
 * One string's verdict. `outcome` is undefined when the pattern can't run
 * (no results, or none for this string yet); `run` is its detail run once it
 * came.
 */
export function verdict(
  text: string,
  shouldMatch: boolean,
  outcome: TestOutcome | undefined,
  detail: TestDetail | null,
  run: TestDetailRun | undefined,
): TestVerdict {
  if (outcome === undefined) return { state: "idle", tooltip: CANT_RUN };
  if (!shouldMatch || outcome === null) {
    const pass = shouldMatch === (outcome !== null);
    const word = pass ? "Passes" : "Fails";
    return { state: pass ? "pass" : "fail", tooltip: `${word}: ${outcome ? found(text, outcome) : "no match"}` };
  }
  if (!detail) return { state: "pass", tooltip: `Passes: ${found(text, outcome)}` };
  const reasons = detailReasons(text, outcome, detail, run);
  if (reasons.length > 0) return { state: "fail", tooltip: `Fails: ${reasons.join("; ")}` };
  if (needsDetailRun(detail) && !run) return { state: "idle", tooltip: CHECKING };
  return { state: "pass", tooltip: `Passes: ${found(text, outcome)}, as asked` };
}

/**
 * Every string's verdict, should-match strings first. `outcomes` is null
 * when the pattern can't run; `runs` holds the detail runs by should-match index.
 */
export function verdicts(
  tests: Tests,
  outcomes: readonly TestOutcome[] | null,
  runs: readonly (TestDetailRun | undefined)[],
): TestVerdict[] {
  const outcome = (index: number) => (outcomes === null ? undefined : outcomes[index]);
  return [
    ...tests.match.map((text, index) => verdict(text, true, outcome(index), tests.details?.[index] ?? null, runs[index])),
    ...tests.noMatch.map((text, index) => verdict(text, false, outcome(tests.match.length + index), null, undefined)),
  ];
}

export interface TestSummary {
  passed: number;
  total: number;
  /** The counter's class: every string passes, or some fails; null otherwise. */
  mark: "pass" | "fail" | null;
}

/** The tab's count: all strings when there are results, nothing without. */
export function summary(all: readonly TestVerdict[], hasResults: boolean): TestSummary {
  if (!hasResults || all.length === 0) return { passed: 0, total: 0, mark: null };
  const passed = all.filter((one) => one.state === "pass").length;
  const mark = passed === all.length ? "pass" : all.some((one) => one.state === "fail") ? "fail" : null;
  return { passed, total: all.length, mark };
}

/** The counter's text: "{passed}/{total}", or null (no counter) when there is nothing to count. */
export function counterText(sum: TestSummary): string | null {
  return sum.total === 0 ? null : `${sum.passed}/${sum.total}`;
}

/** The should-match strings that matched and ask for their groups or replacement: (index, text). */
export function detailRuns(tests: Tests, outcomes: readonly TestOutcome[] | null): { index: number; text: string }[] {
  if (outcomes === null) return [];
  const wanted: { index: number; text: string }[] = [];
  tests.match.forEach((text, index) => {
    if (outcomes[index] && needsDetailRun(tests.details?.[index])) wanted.push({ index, text });
  });
  return wanted;
}

/** A detail run's answer as the verdict reads it; a time-out or an error found nothing. */
export function detailRunOf(
  answer: "timeout" | { ok: true; matches: MatchSpan[]; replaced?: { text: string } } | { ok: false },
  replaceOn: boolean,
): TestDetailRun {
  if (answer === "timeout" || !answer.ok) return { match: null, replaced: null, replaceOn };
  return { match: answer.matches[0] ?? null, replaced: answer.replaced?.text ?? null, replaceOn };
}

// ---- Edits ----

function withDetails(tests: Tests, match: readonly string[], details: readonly (TestDetail | null)[]): Tests {
  return tidyTests({ match, noMatch: tests.noMatch, details });
}

function detailsOf(tests: Tests): (TestDetail | null)[] {
  return tests.match.map((_, index) => tests.details?.[index] ?? null);
}

/** The string at `index` of `list` becomes `text`. */
export function setString(tests: Tests, list: ListName, index: number, text: string): Tests {
  const strings = [...tests[list]];
  strings[index] = text;
  return list === "match" ? withDetails(tests, strings, detailsOf(tests)) : { ...tests, noMatch: strings };
}

/** An empty string inserted at `index` of `list` (its end when `index` is the length). */
export function insertString(tests: Tests, list: ListName, index: number): Tests {
  const strings = [...tests[list]];
  strings.splice(index, 0, "");
  if (list === "noMatch") return { ...tests, noMatch: strings };
  const details = detailsOf(tests);
  details.splice(index, 0, null);
  return withDetails(tests, strings, details);
}

/** The string at `index` of `list` removed, with its detail. */
export function removeString(tests: Tests, list: ListName, index: number): Tests {
  const strings = tests[list].filter((_, at) => at !== index);
  if (list === "noMatch") return { ...tests, noMatch: strings };
  return withDetails(tests, strings, detailsOf(tests).filter((_, at) => at !== index));
}

/** One field of a detail editor; an empty text removes that expectation. */
export type DetailField =
  | { kind: "whole"; on: boolean }
  | { kind: "found"; text: string }
  | { kind: "group"; key: string; text: string }
  | { kind: "replaced"; text: string };

export function setDetailField(tests: Tests, index: number, field: DetailField): Tests {
  const details = detailsOf(tests);
  const detail: TestDetail = { ...(details[index] ?? {}) };
  switch (field.kind) {
    case "whole":
      if (field.on) detail.whole = true;
      else delete detail.whole;
      break;
    case "found":
      detail.found = field.text;
      break;
    case "group":
      detail.groups = { ...detail.groups, [field.key]: field.text };
      break;
    case "replaced":
      if (field.text === "") delete detail.replaced;
      else detail.replaced = field.text;
      break;
  }
  details[index] = detail;
  return withDetails(tests, tests.match, details);
}

/** A group's key in a detail: its name when it has one, else its number. */
export function groupKey(group: GroupEntry): string {
  return group.name ?? String(group.number);
}

export function groupLabel(group: GroupEntry): string {
  return group.name === undefined ? `Group ${group.number}` : `Group “${group.name}”`;
}

/** The groups that get a field: the capturing groups, each key once (a repeated name shares one). */
export function editorGroups(groups: readonly GroupEntry[]): GroupEntry[] {
  const seen = new Set<string>();
  return groups.filter((group) => {
    const key = groupKey(group);
    if (seen.has(key)) return false;
    seen.add(key);
    return true;
  });
}

/** Whether the group fields of an open editor would change. */
export function sameGroups(a: readonly GroupEntry[], b: readonly GroupEntry[]): boolean {
  return a.length === b.length && a.every((group, index) => group.number === b[index].number && group.name === b[index].name);
}
