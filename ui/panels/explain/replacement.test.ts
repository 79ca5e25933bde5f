// The replacement's rows, from the real core's readers.
import { describe, expect, it } from "vitest";
import type { GroupEntry } from "../../analysis/pattern";
import { testCore } from "../../core/test-core";
import { explainReplacement, textLabel } from "./replacement";

async function rows(flavor: string, pattern: string, template: string, escapes = false) {
  const core = await testCore();
  const groups: GroupEntry[] = core.value("patternSummary", { flavor, pattern, flags: "" }).groups;
  return explainReplacement(core, template, groups, escapes, flavor).map((item) => ({
    text: template.slice(item.start, item.end),
    badge: item.badge,
    label: item.label,
    ...(item.warn ? { warn: true } : {}),
  }));
}

describe("the replacement explained", () => {
  it("says an empty replacement deletes each match", async () => {
    const core = await testCore();
    expect(explainReplacement(core, "", [], false, "pcre2")).toEqual([
      { start: 0, end: 0, badge: "literal", glyph: "∅", label: "Insert nothing: each match is deleted", children: [] },
    ]);
  });

  it.each([
    ["javascript", "(a)(b)", "$3", [{ text: "$3", badge: "error", label: "There is no group 3, so this inserts “$3” literally", warn: true }]],
    [
      "javascript",
      "(?<y>a)",
      "<$1-$<y>$&$$>",
      [
        { text: "<", badge: "literal", label: "Insert “<” literally" },
        { text: "$1", badge: "backref", label: "Insert the text captured by group “y” (group 1)" },
        { text: "-", badge: "literal", label: "Insert “-” literally" },
        { text: "$<y>", badge: "backref", label: "Insert the text captured by group “y” (group 1)" },
        { text: "$&", badge: "backref", label: "Insert the whole match" },
        { text: "$$", badge: "char", label: "Insert a dollar sign" },
        { text: ">", badge: "literal", label: "Insert “>” literally" },
      ],
    ],
    ["javascript", "(a)", "$<x>", [{ text: "$<x>", badge: "error", label: "The pattern has no named groups, so “$<x>” is inserted literally", warn: true }]],
    ["javascript", "(?<y>a)", "$<y", [
      { text: "$<", badge: "error", label: "No closing “>”, so “$<” is inserted literally", warn: true },
      { text: "y", badge: "literal", label: "Insert “y” literally" },
    ]],
    ["pcre2", "(a)", "$2", [{ text: "$2", badge: "error", label: "There is no group 2: PCRE2 reports an error", warn: true }]],
    ["go", "(a)", "$1x", [
      { text: "$1x", badge: "error", label: "There is no group “1x”, so this inserts nothing; write ${1}x for group 1 followed by “x”", warn: true },
    ]],
    ["re2", "(a)", "\\2", [{ text: "\\2", badge: "error", label: "There is no group 2: RE2 refuses this replacement", warn: true }]],
    ["dotnet", "a", "$1", [{ text: "$1", badge: "error", label: "There is no such group, so .NET inserts “$1” as it is", warn: true }]],
    ["dotnet", "(a)", "$`$'$_", [
      { text: "$`", badge: "backref", label: "Insert the text before the match" },
      { text: "$'", badge: "backref", label: "Insert the text after the match" },
      { text: "$_", badge: "backref", label: "Insert the whole text searched" },
    ]],
    ["posix-ere", "(a)", "\\2&", [
      { text: "\\2", badge: "error", label: "There is no group 2: sed refuses this, and here it inserts nothing", warn: true },
      { text: "&", badge: "backref", label: "Insert the whole match" },
    ]],
    ["ruby", "(?<n>a)", "\\1\\k<m>", [
      {
        text: "\\1",
        badge: "error",
        label: "Inserts nothing: with named groups, Ruby’s plain groups don’t capture, so \\1 has nothing (use \\k<name>)",
        warn: true,
      },
      { text: "\\k<m>", badge: "error", label: "There is no group named “m”: Ruby raises an IndexError", warn: true },
    ]],
    ["lua", "a", "%1%2", [
      { text: "%1", badge: "backref", label: "Insert the whole match (the pattern has no captures, so %1 is all of it)" },
      { text: "%2", badge: "error", label: "There is no capture 2: Lua refuses this (invalid capture index)", warn: true },
    ]],
    ["perl", "(a)", "\\1$x", [
      { text: "\\1", badge: "backref", label: "Insert the text captured by group 1 (\\1 is $1 in s///; better written as $1)" },
      {
        text: "$x",
        badge: "error",
        label: "Perl’s variable $x, filled in here: its value has nothing to do with the match (write \\$ for a dollar sign, \\@ for an at sign)",
        warn: true,
      },
    ]],
    ["vim", "a", "\\r\\n\\u", [
      { text: "\\r", badge: "char", label: "Break the line here" },
      { text: "\\n", badge: "char", label: "Insert a NUL character (\\n in a :s replacement; \\r breaks the line)" },
      { text: "\\u", badge: "char", label: "Upper-case the next inserted letter" },
    ]],
    ["vim", "a", "\\=submatch(0)", [
      { text: "\\=submatch(0)", badge: "error", label: "A Vim script expression: Quilvex doesn’t run Vim script, so this inserts nothing", warn: true },
    ]],
    ["emacs", "a", "\\?", [
      { text: "\\?", badge: "error", label: "M-x replace-regexp asks you to edit the replacement here, for each match; Emacs* can’t ask", warn: true },
    ]],
    ["vbscript", "a", "$+", [{ text: "$+", badge: "backref", label: "Insert the whole match (the last group, with none)" }]],
    ["java", "(a)", "\\$$9", [
      { text: "\\$", badge: "char", label: "Insert “$” as it is" },
      { text: "$9", badge: "error", label: "There is no group 9: Java refuses the replacement", warn: true },
    ]],
  ])("%s, pattern %s: %s", async (flavor, pattern, template, expected) => {
    expect(await rows(flavor, pattern, template)).toEqual(expected);
  });

  it.each([
    // A named reader says what the escape is; the others only show it.
    ["pcre2", "\\x41\\t", ["Insert “A” (character U+0041)", "Insert a tab"]],
    ["javascript", "\\u00e9", ["Insert “é” (character U+00E9)"]],
    ["re2", "\\t\\x41", ["Insert a tab", "Insert “A”"]],
    ["pcre2", "${1:+yes:}", ["If group 1 took part in the match insert “yes”, otherwise nothing"]],
    ["pcre2", "${1:-none}", ["Insert the text captured by group 1, or “none” if it didn’t take part in the match"]],
    ["pcre2", "\\Uab\\E", ["Upper-case what is inserted from here on, until \\E", "Insert “ab” literally", "Stop changing case"]],
  ])("with escapes on, %s reads %s", async (flavor, template, labels) => {
    expect((await rows(flavor, "(a)", template, true)).map((row) => row.label)).toEqual(labels);
  });

  it("reads a Swift template as text, decoded when the escapes switch is on", async () => {
    expect(await rows("swift", "(a)", "$1\\t", true)).toEqual([
      { text: "$1\\t", badge: "literal", label: "Insert “$1\t” literally: Swift reads nothing in it (no groups, nor the match)" },
    ]);
  });

  it.each([
    [" ", "Insert a space"],
    ["   ", "Insert three spaces"],
    [" ".repeat(12), "Insert 12 spaces"],
    ["a b", "Insert “a b” literally"],
  ])("labels the text %j", (text, label) => {
    expect(textLabel(text)).toBe(label);
  });
});
