import { describe, expect, it } from "vitest";
import {
  entryFromSnapshot,
  entryLines,
  importedMessage,
  type LibraryEntry,
  libraryText,
  libraryView,
  mergeEntries,
  newEntryId,
  readBrowserLibrary,
  readEntry,
  readImport,
  workspaceOf,
} from "./model";

const FLAVORS = new Set(["javascript", "pcre2", "python"]);
const isFlavorId = (value: unknown) => typeof value === "string" && FLAVORS.has(value);
const entry = (id: string, extra: Partial<LibraryEntry> = {}): LibraryEntry => ({ id, name: id, pattern: "a", flags: "g", ...extra });
const exportOf = (patterns: unknown[]) => JSON.stringify({ format: "quilvex-library", version: 1, patterns });

describe("readEntry", () => {
  const base = { id: "user:1", name: "n", pattern: "p", flags: "g" };
  it.each([
    ["a numeric name", { ...base, name: 3 }],
    ["no id", { name: "n", pattern: "p", flags: "g" }],
    ["an id over 200 characters", { ...base, id: "u".repeat(201) }],
    ["a name over 500 characters", { ...base, name: "n".repeat(501) }],
    ["a pattern over 200,000 characters", { ...base, pattern: "p".repeat(200_001) }],
    ["flags over 20 characters", { ...base, flags: "g".repeat(21) }],
    ["an unknown flavor", { ...base, flavor: "klingon" }],
    ["a description over 2,000 characters", { ...base, description: "d".repeat(2_001) }],
    ["a category over 200 characters", { ...base, category: "c".repeat(201) }],
    ["a replacement that isn't text", { ...base, replacement: 1 }],
    ["escapes that aren't true or false", { ...base, replacementEscapes: "yes" }],
    ["a sample over 5,000,000 characters", { ...base, sample: "s".repeat(5_000_001) }],
    ["tests that aren't lists of text", { ...base, tests: { match: [1], noMatch: [] } }],
    ["a step that isn't one", { ...base, pipeline: [{ kind: "swap" }] }],
    ["a time that isn't a number", { ...base, savedAt: "today" }],
    ["a time that isn't finite", { ...base, savedAt: Number.NaN }],
    ["a list", [base]],
  ])("refuses %s", (_, value) => {
    expect(readEntry(value, isFlavorId)).toBeNull();
  });

  it("keeps the known fields and drops unknown ones; null-like absent fields are simply absent", () => {
    const full = {
      ...base,
      flavor: "pcre2",
      description: "",
      category: "Validation",
      replacement: "",
      replacementEscapes: false,
      sample: "",
      tests: { match: ["a"], noMatch: [] },
      pipeline: [{ kind: "extract", pattern: "x", flags: "", replacement: "$0" }],
      savedAt: 12,
      colour: "blue",
    };
    const { colour: _, ...known } = full;
    expect(readEntry(full, isFlavorId)).toEqual(known);
    expect(readEntry({ ...base, description: undefined }, isFlavorId)).toEqual(base);
  });
});

describe("readImport", () => {
  it.each([
    ["text over 50,000,000 characters", " ".repeat(50_000_001), "This file is too large to be a Quilvex library export."],
    ["text that isn't JSON", "{patterns:", "That file is not valid JSON."],
    ["an empty file", "", "That file is not valid JSON."],
    ["a value without patterns", JSON.stringify({ format: "quilvex-library" }), "This is not a Quilvex library export."],
    ["patterns that aren't a list", JSON.stringify({ patterns: {} }), "This is not a Quilvex library export."],
    ["a bare list", JSON.stringify([]), "This is not a Quilvex library export."],
    ["more than 10,000 entries", exportOf(Array.from({ length: 10_001 }, (_, i) => entry(`u${i}`))), "This is not a Quilvex library export."],
    ["a third entry with a numeric name", exportOf([entry("a"), entry("b"), { ...entry("c"), name: 7 }]), "Entry 3 in this file isn’t a valid Quilvex pattern."],
    ["a first entry that isn't an object", exportOf(["x"]), "Entry 1 in this file isn’t a valid Quilvex pattern."],
  ])("refuses %s", (_, text, message) => {
    expect(readImport(text, isFlavorId)).toEqual({ ok: false, message });
  });

  it("reads any format and version, 10,000 entries at most", () => {
    const text = JSON.stringify({ format: "other", version: 9, patterns: Array.from({ length: 10_000 }, (_, i) => entry(`u${i}`)) });
    const reading = readImport(text, isFlavorId);
    expect(reading.ok && reading.entries.length).toBe(10_000);
  });

  it("reads back what it writes, indented by two spaces without a final line feed", () => {
    const entries = [entry("user:b", { flavor: "python", sample: "ü\ud800" }), entry("user:a", { tests: { match: [""], noMatch: ["x"] } })];
    const text = libraryText(entries);
    expect(text.startsWith('{\n  "format": "quilvex-library",\n  "version": 1,\n  "patterns": [')).toBe(true);
    expect(text.endsWith("\n")).toBe(false);
    expect(readImport(text, isFlavorId)).toEqual({ ok: true, entries });
  });
});

describe("merging and the import message", () => {
  it("adds only new ids, in front and in their order, each once", () => {
    const { list, added } = mergeEntries([entry("b"), entry("a")], [entry("c"), entry("a"), entry("d"), entry("c")]);
    expect(list.map((e) => e.id)).toEqual(["c", "d", "b", "a"]);
    expect(added).toBe(2);
  });

  it("says what an import did", () => {
    expect([0, 1, 2].map(importedMessage)).toEqual(["Nothing new to import.", "Imported 1 pattern.", "Imported 2 patterns."]);
  });
});

describe("the browser's old library", () => {
  it.each([
    ["nothing stored", null, []],
    ["not JSON", "[", []],
    ["not a list", '"x"', []],
    ["a list with invalid entries", JSON.stringify([entry("a"), { id: 1 }, entry("b")]), ["a", "b"]],
    ["an export", exportOf([entry("a")]), ["a"]],
  ])("%s", (_, raw, ids) => {
    expect(readBrowserLibrary(raw, isFlavorId).map((e) => e.id)).toEqual(ids);
  });

  it("takes the first 10,000 entries", () => {
    const raw = JSON.stringify(Array.from({ length: 10_005 }, (_, i) => entry(`u${i}`)));
    expect(readBrowserLibrary(raw, isFlavorId)).toHaveLength(10_000);
  });
});

describe("saving and using entries", () => {
  it("makes ids of the time in base 36 and five random base-36 characters", () => {
    const values = [0, 0.5, 0.999, 0.1, 0.03];
    let at = 0;
    expect(newEntryId(1_700_000_000_000, () => values[at++])).toBe(`user:${(1_700_000_000_000).toString(36)}-0iz31`);
    expect(newEntryId(Date.now())).toMatch(/^user:[0-9a-z]+-[0-9a-z]{5}$/);
  });

  it("makes an entry of the snapshot: javascript left out, name and description trimmed, the sample when asked", () => {
    const tests = { match: ["a"], noMatch: [] };
    expect(
      entryFromSnapshot({ flavor: "javascript", pattern: "a", flags: "gi", tests }, { name: "  Mine ", description: "  " }, "user:x", 5),
    ).toEqual({ id: "user:x", name: "Mine", pattern: "a", flags: "gi", tests, savedAt: 5 });
    expect(
      entryFromSnapshot(
        { flavor: "pcre2", pattern: "b", flags: "", replacement: "", replacementEscapes: true },
        { name: "R", description: " d ", sample: "" },
        "user:y",
        6,
      ),
    ).toEqual({ id: "user:y", name: "R", pattern: "b", flags: "", flavor: "pcre2", description: "d", replacement: "", replacementEscapes: true, sample: "", savedAt: 6 });
  });

  it("puts in an entry's workspace: its flavor (javascript by default), the text only with + text", () => {
    const saved = entry("user:z", { replacement: "x", sample: "sample", tests: { match: [], noMatch: [] } });
    expect(workspaceOf(saved, false)).toEqual({ flavor: "javascript", pattern: "a", flags: "g", replacement: "x" });
    expect(workspaceOf({ ...saved, flavor: "python", replacementEscapes: true }, true)).toEqual({
      flavor: "python",
      pattern: "a",
      flags: "g",
      replacement: "x",
      replacementEscapes: true,
      text: "sample",
    });
  });

  it("shows the pattern and the replacement, an empty one as (delete)", () => {
    expect(entryLines(entry("a"))).toEqual({ pattern: "/a/g", replacement: null });
    expect(entryLines(entry("a", { replacement: "" })).replacement).toBe("→ (delete)");
    expect(entryLines(entry("a", { replacement: "$1" })).replacement).toBe("→ $1");
  });
});

describe("libraryView", () => {
  const presets = [
    entry("preset:email", { name: "Email address", category: "Validation", pattern: "@" }),
    entry("preset:iso-date", { name: "ISO date", category: "Dates and numbers", replacement: "$<day>/$<month>" }),
    entry("preset:url", { name: "URL", category: "Validation", description: "Scheme, host" }),
    entry("preset:odd", { name: "Odd one" }),
  ];
  const own = [entry("user:1", { name: "My dates", description: "Day first" }), entry("user:2", { name: "Numbers" })];

  it("groups presets by category in their order, Other for none", () => {
    const view = libraryView(own, presets, "");
    expect(view.sections.map((s) => [s.category, s.entries.map((e) => e.id)])).toEqual([
      ["Validation", ["preset:email", "preset:url"]],
      ["Dates and numbers", ["preset:iso-date"]],
      ["Other", ["preset:odd"]],
    ]);
    expect(view.own).toHaveLength(2);
    expect(view.ownEmpty).toBeNull();
    expect(view.nothing).toBeNull();
  });

  it.each([
    ["every word, in any field, any case", "DAY first", ["user:1"], [], null, null],
    ["a word in a name and one in a pattern", "iso a", [], ["preset:iso-date"], "None of your patterns match.", null],
    ["a category", "validation", [], ["preset:email", "preset:url"], "None of your patterns match.", null],
    ["a replacement", "$<month>", [], ["preset:iso-date"], "None of your patterns match.", null],
    ["words split at any white space", " scheme\t host ", [], ["preset:url"], "None of your patterns match.", null],
    ["nothing at all", "zebra", [], [], null, "Nothing matches “zebra”."],
  ])("searches %s", (_, search, ownIds, presetIds, ownEmpty, nothing) => {
    const view = libraryView(own, presets, search);
    expect(view.own.map((e) => e.id)).toEqual(ownIds);
    expect(view.sections.flatMap((s) => s.entries.map((e) => e.id))).toEqual(presetIds);
    expect(view.ownEmpty).toBe(ownEmpty);
    expect(view.nothing).toBe(nothing);
  });

  it("asks for a first pattern when the library is empty", () => {
    expect(libraryView([], presets, "").ownEmpty).toBe("Save the current pattern to reuse it later.");
    expect(libraryView([], presets, "zebra").ownEmpty).toBe("Save the current pattern to reuse it later.");
  });
});
