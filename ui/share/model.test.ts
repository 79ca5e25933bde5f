import { describe, expect, it } from "vitest";
import { initialChoices, linkNote } from "./model";

describe("the share dialog's boxes", () => {
  it.each([
    ["an empty text and no tests", 0, false, { checked: false, disabled: false }, { checked: false, disabled: true }],
    ["a short text and tests", 12, true, { checked: true, disabled: false }, { checked: true, disabled: false }],
    ["a text of exactly 100,000 characters", 100_000, false, { checked: true, disabled: false }, { checked: false, disabled: true }],
    ["a text of 150,000 characters", 150_000, true, { checked: false, disabled: true }, { checked: true, disabled: false }],
  ])("%s", (_, textLength, hasTests, text, tests) => {
    expect(initialChoices(textLength, hasTests)).toEqual({ text, tests });
  });
});

describe("the note under the link", () => {
  it.each([
    ["a short link", 120, 10, null, "120 characters."],
    ["a link of exactly 8,000", 8_000, 10, null, "8,000 characters."],
    ["a long link without the text", 12_345, 0, null, "12,345 characters. Some chat apps and email clients cut links this long."],
    [
      "a long link with the text",
      90_001,
      60_000,
      1_234,
      "90,001 characters. Some chat apps and email clients cut links this long. Without the test text, it’s 1,234 characters.",
    ],
    ["a text too large, short link", 300, 150_000, null, "300 characters. The test text is too large for a link."],
  ])("%s", (_, length, textLength, withoutText, note) => {
    expect(linkNote(length, textLength, withoutText)).toBe(note);
  });
});
