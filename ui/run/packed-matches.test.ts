import { describe, expect, it } from "vitest";
import { packMatches, unpackMatches, withMatches } from "./packed-matches";
import type { MatchSpan } from "./protocol";

describe("packed matches", () => {
  it.each<[string, MatchSpan[]]>([
    ["none", []],
    ["empty and plain matches", [{ start: 0, end: 0, groups: [] }, { start: 3, end: 9, groups: [] }]],
    [
      "named and numbered groups, some absent",
      [
        { start: 0, end: 5, groups: [{ index: 1, start: 0, end: 2, name: "y" }, { index: 3, start: 4, end: 5 }] },
        { start: 7, end: 7, groups: [{ index: 2, start: 7, end: 7 }] },
      ],
    ],
    ["offsets near the largest text", [{ start: 4_999_999, end: 5_000_000, groups: [{ index: 1, start: 4_999_999, end: 5_000_000 }] }]],
  ])("%s come back as they went", (_name, matches) => {
    expect(unpackMatches(packMatches(matches))).toEqual(matches);
  });
});

describe("a native worker's packed answer", () => {
  it("reads as the same matches as its objects, and other messages pass unchanged", () => {
    // As the worker writes it: a list of numbers, names keyed by group number in JSON.
    const packed = JSON.parse('{"id":8,"ok":true,"packedMatches":{"data":[0,4,2,1,0,2,3,2,4,7,7,0],"names":{"1":"y"}},"truncated":false,"elapsed":2}');
    expect(withMatches(packed)).toEqual({
      id: 8,
      ok: true,
      matches: [
        { start: 0, end: 4, groups: [{ index: 1, name: "y", start: 0, end: 2 }, { index: 3, start: 2, end: 4 }] },
        { start: 7, end: 7, groups: [] },
      ],
      truncated: false,
      elapsed: 2,
    });
    const loading = { id: 1, loading: "pcre2" };
    expect(withMatches(loading)).toBe(loading);
  });
});
