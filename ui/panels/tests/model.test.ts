import { describe, expect, it } from "vitest";
import type { TestDetail, Tests } from "../../model/documents";
import type { TestDetailRun } from "../../model/state";
import type { MatchSpan } from "../../run/protocol";
import {
  CANT_RUN,
  CHECKING,
  counterText,
  detailRunOf,
  detailRuns,
  editorGroups,
  groupLabel,
  insertString,
  removeString,
  setDetailField,
  setString,
  summary,
  verdict,
  verdicts,
} from "./model";

const span = (start: number, end: number) => ({ start, end });
const match = (start: number, end: number, groups: MatchSpan["groups"] = []): MatchSpan => ({ start, end, groups });
const ran = (m: MatchSpan | null, replaced: string | null = null, replaceOn = false): TestDetailRun => ({
  match: m,
  replaced,
  replaceOn,
});

describe("verdict", () => {
  it.each([
    ["a string when the pattern can't run", "a", true, undefined, null, undefined, "idle", CANT_RUN],
    ["a should-not-match string that can't run", "a", false, undefined, null, undefined, "idle", CANT_RUN],
    ["a should-match string that matched", "xab", true, span(1, 3), null, undefined, "pass", "Passes: found “ab” at 1"],
    ["a should-match string without a match", "x", true, null, null, undefined, "fail", "Fails: no match"],
    ["a should-not-match string without a match", "ba", false, null, null, undefined, "pass", "Passes: no match"],
    ["a should-not-match string that matched", "ba", false, span(1, 2), null, undefined, "fail", "Fails: found “a” at 1"],
    ["an empty match", "", true, span(0, 0), null, undefined, "pass", "Passes: found “” at 0"],
    ["whole, on part of the string", "abc", true, span(1, 2), { whole: true }, undefined, "fail", "Fails: the match \"b\" isn’t the whole string"],
    ["whole, on the whole string", "abc", true, span(0, 3), { whole: true }, undefined, "pass", "Passes: found “abc” at 0, as asked"],
    ["found, differing, written as JSON", "a\"b\n", true, span(0, 4), { found: "ab" }, undefined, "fail", "Fails: it found \"a\\\"b\\n\", not \"ab\""],
    [
      "whole and found both failing, in order",
      "abc",
      true,
      span(1, 2),
      { whole: true, found: "c" },
      undefined,
      "fail",
      "Fails: the match \"b\" isn’t the whole string; it found \"b\", not \"c\"",
    ],
    ["a group expectation waiting for its run", "ab", true, span(0, 2), { groups: { 1: "a" } }, undefined, "idle", CHECKING],
    // A failed check needs no run to fail.
    ["a failing whole while the run is awaited", "ab", true, span(1, 2), { whole: true, groups: { 1: "a" } }, undefined, "fail", "Fails: the match \"b\" isn’t the whole string"],
    ["a matching group by number", "ab", true, span(0, 2), { groups: { 1: "a" } }, ran(match(0, 2, [{ index: 1, start: 0, end: 1 }])), "pass", "Passes: found “ab” at 0, as asked"],
    ["a differing group by number", "ab", true, span(0, 2), { groups: { 1: "b" } }, ran(match(0, 2, [{ index: 1, start: 0, end: 1 }])), "fail", "Fails: group 1 is \"a\", not \"b\""],
    [
      "a named group that doesn't exist",
      "2024",
      true,
      span(0, 4),
      { groups: { year: "2024" } },
      ran(match(0, 4, [{ index: 1, start: 0, end: 4 }])),
      "fail",
      "Fails: group “year” took no part, not \"2024\"",
    ],
    [
      "a named group looked up by its name, not its number",
      "2024",
      true,
      span(0, 4),
      { groups: { year: "20" } },
      ran(match(0, 4, [{ index: 1, start: 0, end: 2, name: "century" }, { index: 2, start: 0, end: 4, name: "year" }])),
      "fail",
      "Fails: group “year” is \"2024\", not \"20\"",
    ],
    ["a run that timed out", "ab", true, span(0, 2), { groups: { 2: "b" } }, ran(null), "fail", "Fails: group 2 took no part, not \"b\""],
    ["a replacement with Replace off", "ab", true, span(0, 2), { replaced: "x" }, ran(match(0, 2), null, false), "fail", "Fails: turn Replace on to check the replacement"],
    ["a replacement that differs", "ab", true, span(0, 2), { replaced: "x" }, ran(match(0, 2), "<ab>", true), "fail", "Fails: replacing gives \"<ab>\", not \"x\""],
    ["a replacement that agrees", "ab", true, span(0, 2), { replaced: "<ab>" }, ran(match(0, 2), "<ab>", true), "pass", "Passes: found “ab” at 0, as asked"],
    ["a replacement whose run failed", "ab", true, span(0, 2), { replaced: "x" }, ran(null, null, true), "fail", "Fails: replacing gives null, not \"x\""],
  ] as const)("judges %s", (_what, text, shouldMatch, outcome, detail, run, state, tooltip) => {
    expect(verdict(text, shouldMatch, outcome, detail as TestDetail | null, run)).toEqual({ state, tooltip });
  });
});

describe("verdicts and the summary", () => {
  const tests: Tests = { match: ["a"], noMatch: ["ba"] };

  it("with ^a, \"a\" should match and \"ba\" should not: 2/2, marked pass", () => {
    const all = verdicts(tests, [span(0, 1), null], []);
    expect(all.map((one) => one.state)).toEqual(["pass", "pass"]);
    const sum = summary(all, true);
    expect([counterText(sum), sum.mark]).toEqual(["2/2", "pass"]);
  });

  it("an empty pattern leaves every row idle and no counter", () => {
    const all = verdicts(tests, null, []);
    expect(all).toEqual([
      { state: "idle", tooltip: CANT_RUN },
      { state: "idle", tooltip: CANT_RUN },
    ]);
    const sum = summary(all, false);
    expect([counterText(sum), sum.mark]).toEqual([null, null]);
  });

  it.each([
    ["one failing", tests, [span(0, 1), span(1, 2)], "1/2", "fail"],
    ["one waiting for its detail run", { ...tests, details: [{ replaced: "x" }] }, [span(0, 1), null], "1/2", null],
  ] as const)("counts with %s", (_why, which, outcomes, text, mark) => {
    const sum = summary(verdicts(which, outcomes, []), true);
    expect([counterText(sum), sum.mark]).toEqual([text, mark]);
  });

  it("reads outcomes after the should-match strings for the should-not-match ones", () => {
    const all = verdicts({ match: ["a", "b"], noMatch: ["c"] }, [null, span(0, 1), span(0, 1)], []);
    expect(all.map((one) => one.state)).toEqual(["fail", "pass", "fail"]);
  });
});

describe("detailRuns", () => {
  it("takes the should-match strings that matched and ask for groups or a replacement", () => {
    const tests: Tests = {
      match: ["a", "b", "c", "d", "e"],
      noMatch: ["f"],
      details: [{ groups: { 1: "a" } }, { whole: true, found: "b" }, { replaced: "" }, { groups: { 1: "d" } }, null],
    };
    expect(detailRuns(tests, [span(0, 1), span(0, 1), span(0, 1), null, span(0, 1), span(0, 1)])).toEqual([
      { index: 0, text: "a" },
      { index: 2, text: "c" },
    ]);
    expect(detailRuns(tests, null)).toEqual([]);
  });

  it("reads a time-out or an error as no match and no replaced text", () => {
    expect(detailRunOf("timeout", true)).toEqual(ran(null, null, true));
    expect(detailRunOf({ ok: false }, false)).toEqual(ran(null));
    const found = match(1, 2, [{ index: 1, start: 1, end: 2 }]);
    expect(detailRunOf({ ok: true, matches: [found, match(3, 4)], replaced: { text: "x" } }, true)).toEqual(ran(found, "x", true));
  });
});

describe("edits", () => {
  const base: Tests = { match: ["a", "b", "c"], noMatch: ["x"], details: [null, { found: "b" }, { whole: true }] };

  it("keeps each detail with its string when strings are inserted or removed above it", () => {
    expect(insertString(base, "match", 1)).toEqual({
      match: ["a", "", "b", "c"],
      noMatch: ["x"],
      details: [null, null, { found: "b" }, { whole: true }],
    });
    expect(removeString(base, "match", 0)).toEqual({ match: ["b", "c"], noMatch: ["x"], details: [{ found: "b" }, { whole: true }] });
    expect(insertString(base, "noMatch", 0)).toEqual({ ...base, noMatch: ["", "x"] });
  });

  it("drops details when the last one goes", () => {
    const one: Tests = { match: ["a", "b"], noMatch: [], details: [null, { found: "b" }] };
    expect(removeString(one, "match", 1)).toEqual({ match: ["a"], noMatch: [] });
    expect(setDetailField(one, 1, { kind: "found", text: "" })).toEqual({ match: ["a", "b"], noMatch: [] });
  });

  it.each([
    ["whole on", { kind: "whole", on: true }, { found: "b", whole: true }],
    ["whole off", { kind: "whole", on: false }, { found: "b" }],
    ["a group", { kind: "group", key: "year", text: "2024" }, { found: "b", groups: { year: "2024" } }],
    ["a replacement", { kind: "replaced", text: "y" }, { found: "b", replaced: "y" }],
    ["the exact match cleared", { kind: "found", text: "" }, null],
  ] as const)("sets %s in a detail", (_what, field, expected) => {
    expect(setDetailField(base, 1, field).details?.[1] ?? null).toEqual(expected);
  });

  it("clearing a group or the replacement removes that expectation", () => {
    let tests = setDetailField({ match: ["a"], noMatch: [] }, 0, { kind: "group", key: "1", text: "a" });
    tests = setDetailField(tests, 0, { kind: "replaced", text: "r" });
    tests = setDetailField(tests, 0, { kind: "group", key: "1", text: "" });
    expect(tests.details).toEqual([{ replaced: "r" }]);
    expect(setDetailField(tests, 0, { kind: "replaced", text: "" })).toEqual({ match: ["a"], noMatch: [] });
  });

  it("keeps strings as typed, empty ones included", () => {
    expect(setString(base, "noMatch", 0, " ")).toEqual({ ...base, noMatch: [" "] });
    expect(setString(base, "match", 2, "").match).toEqual(["a", "b", ""]);
  });
});

describe("the detail editor's groups", () => {
  it("labels a group by its name in curly quotes or its number, and gives a repeated name one field", () => {
    const groups = editorGroups([{ number: 1 }, { number: 2, name: "y" }, { number: 3, name: "y" }]);
    expect(groups.map(groupLabel)).toEqual(["Group 1", "Group “y”"]);
  });
});
