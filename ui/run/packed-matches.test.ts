import { describe, expect, it } from "vitest";
import { packMatches, unpackMatches } from "./packed-matches";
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
