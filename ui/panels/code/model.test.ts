import { describe, expect, it } from "vitest";
import { compareRuns, describeMatch, menuGroups, noLanguageText } from "./model";
import type { MatchSpan } from "./types";

const m = (start: number, end: number, groups: MatchSpan["groups"] = []): MatchSpan => ({ start, end, groups });
const ok = (matches: MatchSpan[], truncated = false) => ({ ok: true as const, matches, truncated, elapsed: 0 });

describe("menuGroups", () => {
  it("puts the flavor's own languages first, under its engine's name", () => {
    const groups = menuGroups(
      [
        { id: "php", label: "PHP", runs: true },
        { id: "javascript", label: "JavaScript", runs: false },
      ],
      "PCRE2",
    );
    expect(groups.map((g) => [g.label, g.languages.map((l) => l.id)])).toEqual([
      ["PCRE2’s engine", ["php"]],
      ["Converted", ["javascript"]],
    ]);
    expect(noLanguageText("PCRE2")).toBe("// Choose a language above for code using this PCRE2 pattern.");
  });
});

describe("compareRuns", () => {
  const text = "ab\ncd ab";
  const here = { matches: [m(0, 2), m(6, 8)], truncated: false };

  it("says how many matches agree", () => {
    expect(compareRuns("Python’s re", text, here, ok([m(0, 2), m(6, 8)]))).toEqual({
      text: "Checked in Python’s re: it finds the same 2 matches in your text.",
      cls: "same",
    });
    expect(compareRuns("Go’s regexp", text, { matches: [], truncated: false }, ok([])).text).toBe(
      "Checked in Go’s regexp: it finds no matches in your text either.",
    );
    expect(compareRuns("E", text, { matches: [m(0, 1)], truncated: false }, ok([m(0, 1)])).text).toBe(
      "Checked in E: it finds the same match in your text.",
    );
  });

  it("names the first match that differs, with its line", () => {
    expect(compareRuns("E", text, here, ok([m(0, 2), m(3, 5)])).text).toBe(
      "In E match 2 differs: here “ab” at line 2, there “cd” at line 2.",
    );
  });

  it("compares groups by name and by order", () => {
    const named = (s: number) => m(0, 2, [{ index: 1, name: "x", start: s, end: s + 1 }]);
    expect(compareRuns("E", text, { matches: [named(0)], truncated: false }, ok([named(1)])).text).toBe(
      "In E match 1 (“ab” at line 1) captures different groups.",
    );
    // Numbered differently is the same group when the name agrees.
    const renumbered = m(0, 2, [{ index: 2, name: "x", start: 0, end: 1 }]);
    expect(compareRuns("E", text, { matches: [named(0)], truncated: false }, ok([renumbered])).cls).toBe("same");
  });

  it("counts a different number only when neither run was cut", () => {
    expect(compareRuns("E", text, here, ok([m(0, 2)])).text).toBe("In E this finds 1 match in your text, not 2 as here.");
    expect(compareRuns("E", text, { matches: [m(0, 2)], truncated: true }, ok([m(0, 2), m(6, 8)])).cls).toBe("same");
  });

  it("reports a time-out and a compile error as different", () => {
    expect(compareRuns("E", text, here, "timeout")).toEqual({
      text: "E took too long on your text, so this wasn’t checked.",
      cls: "different",
    });
    expect(compareRuns("E", text, here, { ok: false, error: "bad" }).text).toBe("E can’t compile this pattern: bad");
  });
});

describe("describeMatch", () => {
  it("cuts long matches at 40 characters", () => {
    const long = "x".repeat(50);
    expect(describeMatch(long, { start: 0, end: 50 })).toBe(`“${"x".repeat(40)}…” at line 1`);
  });
});
