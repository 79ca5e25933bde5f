import { describe, expect, it } from "vitest";
import {
  ageText,
  filterHistory,
  HISTORY_LIMIT,
  type HistoryEntry,
  readHistory,
  recordEntry,
  removeEntry,
  sameEntry,
} from "./history";

const known = (value: unknown) => typeof value === "string" && ["javascript", "pcre2", "python"].includes(value);
const entry = (pattern: string, more: Partial<HistoryEntry> = {}): HistoryEntry => ({ pattern, flags: "g", at: 1000, ...more });

describe("reading the stored history", () => {
  it("keeps good entries in order and drops each bad one on its own", () => {
    const stored = [
      { pattern: "a+", flags: "gi", at: 5, matches: 3 },
      { pattern: 42, flags: "g", at: 4 },
      { pattern: "b", flags: "g", at: "yesterday" },
      { pattern: "c", flags: "g", at: 3, flavor: "klingon" },
      { pattern: "d", flags: "g", at: 2, flavor: "pcre2", replacement: "x", replacementEscapes: true },
      { pattern: "", flags: "g", at: 1 },
      { pattern: "e", flags: "g".repeat(21), at: 1 },
      { pattern: "f", flags: "g", at: 1, matches: -1 },
      { pattern: "g", flags: "g", at: 1, replacement: 7 },
      { pattern: "h", flags: "g", at: 1, replacementEscapes: "yes" },
      "not an entry",
      null,
    ];
    expect(readHistory(JSON.stringify(stored), known)).toEqual([
      { pattern: "a+", flags: "gi", at: 5, matches: 3 },
      { pattern: "d", flags: "g", at: 2, flavor: "pcre2", replacement: "x", replacementEscapes: true },
    ]);
  });

  it("drops a pattern or replacement over 200,000 characters and keeps one of exactly that length", () => {
    const long = "a".repeat(200_000);
    const stored = [
      { pattern: long, flags: "", at: 1 },
      { pattern: long + "a", flags: "", at: 2 },
      { pattern: "x", flags: "", at: 3, replacement: long + "a" },
    ];
    expect(readHistory(JSON.stringify(stored), known).map((e) => e.at)).toEqual([1]);
  });

  it("reads only the first 50 entries, even when some of them are dropped", () => {
    const stored = Array.from({ length: 60 }, (_, i) => (i === 0 ? { bad: true } : entry(`p${i}`)));
    const read = readHistory(JSON.stringify(stored), known);
    expect(read).toHaveLength(HISTORY_LIMIT - 1);
    expect(read.at(-1)?.pattern).toBe("p49");
  });

  it("normalises what the entry format leaves out: javascript, escapes outside Replace mode", () => {
    const stored = [
      { pattern: "a", flags: "g", at: 1, flavor: "javascript" },
      { pattern: "b", flags: "g", at: 1, replacementEscapes: true },
      { pattern: "c", flags: "g", at: 1, replacement: "", replacementEscapes: false },
    ];
    expect(readHistory(JSON.stringify(stored), known)).toEqual([
      { pattern: "a", flags: "g", at: 1 },
      { pattern: "b", flags: "g", at: 1 },
      { pattern: "c", flags: "g", at: 1, replacement: "" },
    ]);
  });

  it.each([null, "", "{not json", '{"pattern":"a"}', "42"])("reads %j as no history", (raw) => {
    expect(readHistory(raw, known)).toEqual([]);
  });
});

describe("equal entries", () => {
  it.each([
    ["javascript written out equals no flavor", entry("a", { flavor: "javascript" }), entry("a"), true],
    ["time and count do not matter", entry("a", { at: 1, matches: 2 }), entry("a", { at: 9 }), true],
    ["another flavor", entry("a", { flavor: "pcre2" }), entry("a"), false],
    ["other flags", entry("a", { flags: "gi" }), entry("a"), false],
    ["an empty replacement is not none", entry("a", { replacement: "" }), entry("a"), false],
    ["escapes on one side only", entry("a", { replacement: "x", replacementEscapes: true }), entry("a", { replacement: "x" }), false],
  ])("%s", (_name, a, b, equal) => {
    expect(sameEntry(a, b)).toBe(equal);
    expect(sameEntry(b, a)).toBe(equal);
  });
});

describe("recording", () => {
  it("refreshes only the time and a given count when the newest entry is the same", () => {
    const history = [entry("a", { at: 1, matches: 2 }), entry("b")];
    expect(recordEntry(history, entry("a", { at: 5 }))).toEqual([entry("a", { at: 5, matches: 2 }), entry("b")]);
    expect(recordEntry(history, entry("a", { at: 6, matches: 7 }))[0]).toEqual(entry("a", { at: 6, matches: 7 }));
  });

  it("puts a new entry first and removes an equal older one", () => {
    const history = [entry("a"), entry("b", { at: 1 }), entry("c")];
    expect(recordEntry(history, entry("b", { at: 9 })).map((e) => [e.pattern, e.at])).toEqual([
      ["b", 9],
      ["a", 1000],
      ["c", 1000],
    ]);
  });

  it("keeps the 50 newest", () => {
    const full = Array.from({ length: HISTORY_LIMIT }, (_, i) => entry(`p${i}`));
    const recorded = recordEntry(full, entry("new"));
    expect(recorded).toHaveLength(HISTORY_LIMIT);
    expect(recorded[0]?.pattern).toBe("new");
    expect(recorded.at(-1)?.pattern).toBe(`p${HISTORY_LIMIT - 2}`);
  });
});

describe("removing", () => {
  it("removes the equal entries of the same time and nothing else", () => {
    const history = [entry("a", { at: 1 }), entry("a", { at: 2, flags: "gi" }), entry("b", { at: 1 })];
    expect(removeEntry(history, entry("a", { at: 1 }))).toEqual([entry("a", { at: 2, flags: "gi" }), entry("b", { at: 1 })]);
    expect(removeEntry(history, entry("a", { at: 3 }))).toEqual(history);
  });
});

describe("searching", () => {
  const history = [
    entry("(\\d+)-(\\d+)", { flags: "gi", replacement: "$2/$1" }),
    entry("Foo|bar", { flags: "gm" }),
    entry("x\ny", { flags: "gx" }),
  ];
  it.each([
    ["", [0, 1, 2]],
    ["   ", [0, 1, 2]],
    ["foo", [1]],
    ["FOO gm", [1]],
    ["foo gi", []],
    ["$2", [0]],
    ["gi $1", [0]],
    // The pattern, flags and replacement are read on separate lines: a word never spans two of them.
    ["bargm", []],
    ["\\d+)", [0]],
  ])("%j finds %j", (search, found) => {
    expect(filterHistory(history, search)).toEqual(found.map((i) => history[i]));
  });
});

describe("the age of an entry", () => {
  const now = new Date(2024, 5, 20, 12, 0, 0).getTime();
  const s = 1000;
  const min = 60 * s;
  const h = 60 * min;
  const d = 24 * h;
  it.each([
    [0, "just now"],
    [59 * s, "just now"],
    [-5 * min, "just now"],
    [60 * s, "1 min ago"],
    [90 * s, "2 min ago"],
    [59 * min, "59 min ago"],
    [60 * min, "1 h ago"],
    [150 * min, "3 h ago"],
    [23 * h, "23 h ago"],
    [24 * h, "1 day ago"],
    [36 * h, "2 days ago"],
    [6 * d, "6 days ago"],
    [7 * d, "Jun 13"],
    [200 * d, "Dec 3"],
  ])("%d ms ago reads %j", (age, text) => {
    expect(ageText(now - age, now)).toBe(text);
  });
});
