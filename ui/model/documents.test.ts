import { describe, expect, it } from "vitest";
import { readTests, tidyTests } from "./documents";

const long = (n: number) => "x".repeat(n);

describe("readTests", () => {
  it.each([
    ["not a record", "a"],
    ["a list that isn't one", { match: "a", noMatch: [] }],
    ["a string list holding a number", { match: ["a"], noMatch: [1] }],
    ["a missing list", { match: ["a"] }],
  ])("refuses %s", (_why, value) => {
    expect(readTests(value)).toBeNull();
  });

  it("keeps strings as typed, empty ones included, and the first 1,000 of each list", () => {
    const many = Array.from({ length: 1_005 }, (_, i) => String(i));
    const tests = readTests({ match: ["", " a "], noMatch: many });
    expect(tests?.match).toEqual(["", " a "]);
    expect(tests?.noMatch).toHaveLength(1_000);
    expect(tests?.noMatch.at(-1)).toBe("999");
    expect(tests).not.toHaveProperty("details");
  });

  it("drops a string over 10,000 characters with its detail, so the others keep theirs", () => {
    const tests = readTests({
      match: ["a", long(10_001), "c", long(10_000)],
      noMatch: [long(10_001), "z"],
      details: [{ found: "a" }, { found: "b" }, { whole: true }, null],
    });
    expect(tests).toEqual({
      match: ["a", "c", long(10_000)],
      noMatch: ["z"],
      details: [{ found: "a" }, { whole: true }, null],
    });
  });

  it.each([
    ["an empty found", { found: "" }, null],
    ["whole other than true", { whole: "yes" }, null],
    ["found over 10,000 characters", { found: long(10_001), whole: true }, { whole: true }],
    ["replaced over 10,000 characters", { replaced: long(10_001) }, null],
    ["replaced at the limit", { replaced: long(10_000) }, { replaced: long(10_000) }],
    ["an empty replaced, which asks for an empty result", { replaced: "" }, { replaced: "" }],
    ["only empty group values", { groups: { 1: "", year: "" } }, null],
    ["a group key over 64 characters", { groups: { [long(65)]: "a", [long(64)]: "b" } }, { groups: { [long(64)]: "b" } }],
    ["a group value over 10,000 characters", { groups: { 1: long(10_001), 2: "b" } }, { groups: { 2: "b" } }],
    ["a group value that isn't text", { groups: { 1: 5 } }, null],
    ["groups that aren't a map", { groups: ["a"], found: "a" }, { found: "a" }],
    ["a detail that isn't a record", "found", null],
  ])("reads a detail with %s", (_why, detail, expected) => {
    const tests = readTests({ match: ["a", "b"], noMatch: [], details: [detail, { whole: true }] });
    expect(tests?.details?.[0]).toEqual(expected);
  });

  it("keeps the first 100 groups", () => {
    const groups = Object.fromEntries(Array.from({ length: 120 }, (_, i) => [`g${i}`, "v"]));
    const detail = readTests({ match: ["a"], noMatch: [], details: [{ groups }] })?.details?.[0];
    expect(Object.keys(detail?.groups ?? {})).toEqual(Array.from({ length: 100 }, (_, i) => `g${i}`));
  });

  it("leaves details out when every one ends up null, and ignores details past the strings", () => {
    expect(readTests({ match: ["a"], noMatch: [], details: [{ found: "" }, { found: "b" }] })).toEqual({
      match: ["a"],
      noMatch: [],
    });
  });
});

describe("tidyTests", () => {
  it("drops what asks for nothing, so a detail whose only field is an empty found goes when saved", () => {
    expect(tidyTests({ match: ["a", "b"], noMatch: ["c"], details: [{ found: "" }, null] })).toEqual({
      match: ["a", "b"],
      noMatch: ["c"],
    });
    expect(
      tidyTests({ match: ["a", "b"], noMatch: [], details: [{ found: "", groups: { 1: "", 2: "x" } }, { whole: true }] }),
    ).toEqual({ match: ["a", "b"], noMatch: [], details: [{ groups: { 2: "x" } }, { whole: true }] });
  });
});
