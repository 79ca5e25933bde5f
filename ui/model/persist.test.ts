import { describe, expect, it } from "vitest";
import { FIRST_START, readStoredWorkspace, STORED_TEXT_LIMIT, storedRecord } from "./persist";

const known = (value: unknown) => value === "javascript" || value === "pcre2";

describe("readStoredWorkspace", () => {
  it.each([
    ["nothing stored", null],
    ["not JSON", "{"],
    ["an array", "[]"],
    ["no flags", JSON.stringify({ pattern: "a" })],
    ["a pattern that is not text", JSON.stringify({ pattern: 1, flags: "g" })],
    ["flags too long", JSON.stringify({ pattern: "a", flags: "g".repeat(21) })],
    ["a pattern too long", JSON.stringify({ pattern: "a".repeat(200_001), flags: "g" })],
  ])("ignores the whole record when there is %s", (_why, raw) => {
    expect(readStoredWorkspace(raw, known)).toEqual(FIRST_START);
  });

  it("drops a bad field on its own and keeps the rest", () => {
    const raw = JSON.stringify({
      flavor: "klingon",
      patternFlavor: "PCRE2",
      pattern: "a+",
      flags: "gi",
      text: 42,
      replace: "yes",
      replacement: "$1",
      replacementEscapes: true,
    });
    expect(readStoredWorkspace(raw, known)).toEqual({
      pattern: "a+",
      flags: "gi",
      replacement: "$1",
      replacementEscapes: true,
    });
  });
});

describe("the opened file", () => {
  const read = (file: unknown) =>
    readStoredWorkspace(JSON.stringify({ pattern: "a", flags: "g", file }), known).file;

  it.each([
    ["a good record", { name: "a.txt", path: "/tmp/a.txt", size: 3, edited: true }, { name: "a.txt", path: "/tmp/a.txt", size: 3, edited: true }],
    ["a path over 4,000 characters is dropped alone", { name: "a.txt", path: "/" + "p".repeat(4000), size: 3 }, { name: "a.txt", size: 3, edited: false }],
    ["no name", { size: 3 }, undefined],
    ["a name over 1,000 characters", { name: "n".repeat(1001), size: 3 }, undefined],
    ["a size that is not finite", { name: "a.txt", size: "3" }, undefined],
  ])("%s", (_why, file, expected) => {
    expect(read(file)).toEqual(expected);
  });
});

describe("storedRecord", () => {
  const base = {
    flavor: "pcre2",
    patternFlavor: "pcre2",
    pattern: "a",
    flags: "g",
    text: "abc",
    file: null,
    replace: false,
    replacement: "x",
    replacementEscapes: false,
  };

  it("keeps patternFlavor only when it differs, and the replacement in Find mode too", () => {
    expect(storedRecord(base)).toEqual({
      flavor: "pcre2",
      pattern: "a",
      flags: "g",
      text: "abc",
      replace: false,
      replacement: "x",
      replacementEscapes: false,
    });
    expect(storedRecord({ ...base, patternFlavor: "javascript" }).patternFlavor).toBe("javascript");
  });

  it("leaves out a text over the storage limit, and reads back without it", () => {
    const record = storedRecord({ ...base, text: "a".repeat(STORED_TEXT_LIMIT + 1) });
    expect(record.text).toBeUndefined();
    expect(readStoredWorkspace(JSON.stringify(record), known).text).toBeUndefined();
    expect(storedRecord({ ...base, text: "a".repeat(STORED_TEXT_LIMIT) }).text).toHaveLength(STORED_TEXT_LIMIT);
  });
});
