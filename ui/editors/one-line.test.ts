import { describe, expect, it } from "vitest";
import { isExtendedMode, joinPastedLines } from "./one-line";

describe("joinPastedLines", () => {
  it.each([
    ["LF", "", "a\nb", false, "a\\nb"],
    ["CR LF", "", "a\r\nb", false, "a\\r\\nb"],
    ["CR", "", "a\rb", false, "a\\rb"],
    ["a trailing break", "", "ab\n", false, "ab\\n"],
    ["a continuation backslash is dropped", "", "a\\\nb", false, "a\\nb"],
    ["an escaped backslash stays", "", "a\\\\\nb", false, "a\\\\\\nb"],
    ["inside a quote it is closed around the escape", "\\Qx", "a\nb", true, "a\\E\\n\\Qb"],
    ["a quote opened in the paste", "", "\\Qa\nb\\E\nc", true, "\\Qa\\E\\n\\Qb\\E\\nc"],
    ["a closed quote is no quote", "\\Qx\\E", "a\nb", true, "a\\nb"],
    ["\\Q is plain where quotes don't exist", "\\Qx", "a\nb", false, "a\\nb"],
    ["an escaped backslash before Q is no quote", "\\\\Q", "a\nb", true, "a\\nb"],
  ])("%s", (_name, before, pasted, quotes, expected) => {
    expect(joinPastedLines(before, pasted, quotes)).toBe(expected);
  });
});

describe("isExtendedMode", () => {
  it.each([
    ["a b", "gx", true],
    ["a b", "gi", false],
    ["(?x) a b", "g", true],
    ["  (?ix-s)a", "", true],
    ["(?^x)a", "", true],
    ["(?i)a", "", false],
    ["a(?x)", "", false],
    ["(?-x)a", "", false],
  ])("%s with %s", (pattern, flags, expected) => {
    expect(isExtendedMode(pattern, flags)).toBe(expected);
  });
});
