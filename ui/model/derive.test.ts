import { describe, expect, it } from "vitest";
import type { PatternDiagnostic, PatternLint, PatternMark } from "../analysis/lint";
import { backtrackingHint, errorLine, patternMarks } from "./derive";
import { defaultState, type SessionState } from "./state";

function withRun(engineError: string | null, typing = false): SessionState {
  const state = defaultState("pcre2", { pattern: "(a" });
  return { ...state, grace: { on: typing, seq: 1 }, run: { ...state.run, engineError } };
}

const unclosed: PatternDiagnostic = { severity: "error", message: "Missing “)” to close this group", start: 0, end: 1, unfinished: true };
const noGroup: PatternMark = { severity: "error", message: "There is no group 2 to balance against", start: 3, end: 9 };
const warning: PatternMark = { severity: "warning", message: "There is no group 1", start: 4, end: 6 };

describe("the error line", () => {
  it.each([
    ["no engine error", null, [unclosed], null, false],
    ["the engine's error alone", "missing closing parenthesis", [], "missing closing parenthesis", true],
    ["unfinished, in its own form", "missing closing parenthesis", [unclosed], "Unfinished: missing “)” to close this group.", false],
    ["an error that is not unfinished", "boom", [unclosed, noGroup], "Missing “)” to close this group", true],
    ["warnings never take the line", "boom", [warning], "boom", true],
  ] as const)("%s", (_name, engineError, marks, message, invalid) => {
    const line = errorLine(withRun(engineError), marks, "PCRE2");
    expect(line.message).toBe(message);
    expect(line.invalid).toBe(invalid);
  });

  it("names the engine's own words in the tooltip when a diagnostic speaks instead", () => {
    const line = errorLine(withRun("missing closing parenthesis"), [unclosed], "PCRE2");
    expect(line.title).toBe("Unfinished: missing “)” to close this group.\nPCRE2 says: missing closing parenthesis");
    expect(line.unfinished).toBe(true);
  });

  it("waits while the user types, the results greyed", () => {
    const line = errorLine(withRun("boom", true), [unclosed], "PCRE2");
    expect(line).toMatchObject({ message: null, invalid: false, stale: true });
  });
});

describe("the marks over the pattern", () => {
  const lint: PatternLint = {
    diagnostics: [unclosed],
    risks: [{ start: 0, end: 5, text: "(a+)+", message: "risky", safer: "(a+)" }],
  };

  it("are the core's diagnostics, then its risks as warnings", () => {
    expect(patternMarks(false, [], lint, false)).toEqual([
      unclosed,
      { severity: "warning", message: "risky", start: 0, end: 5 },
    ]);
  });

  it("are the compiler's for Pomsky, and none while typing", () => {
    expect(patternMarks(false, [warning], lint, true)).toEqual([warning]);
    expect(patternMarks(true, [warning], lint, false)).toEqual([]);
  });
});

describe("the backtracking hint", () => {
  const hidden = errorLine(withRun(null), [], "PCRE2");

  it("offers the safer form with its span", () => {
    const lint: PatternLint = { diagnostics: [], risks: [{ start: 2, end: 7, text: "(a+)+", message: "It repeats.", safer: "(a+)" }] };
    expect(backtrackingHint(hidden, lint, true)).toEqual({
      message: "It repeats. (a+)+ matches the same as (a+), without the risk.",
      safer: { start: 2, end: 7, text: "(a+)" },
    });
  });

  it("gives advice when there is no safer form, and gives way to the error line and to typing", () => {
    const lint: PatternLint = { diagnostics: [], risks: [{ start: 0, end: 6, text: "(a|a)*", message: "It chooses.", advice: "Merge them." }] };
    expect(backtrackingHint(hidden, lint, true)).toEqual({ message: "It chooses. Merge them.", safer: null });
    expect(backtrackingHint(errorLine(withRun("boom"), [], "PCRE2"), lint, true)).toBeNull();
    expect(backtrackingHint(hidden, lint, false)).toBeNull();
  });
});
