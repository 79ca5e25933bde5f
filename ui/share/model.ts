// What the share dialog decides without the page: which boxes start checked
// or disabled, and the note under the link.

/** Texts longer than this are not offered for a link. */
export const LINK_TEXT_LIMIT = 100_000;
/** Links longer than this are cut by some chat apps and mail clients. */
export const LONG_LINK = 8_000;

export const TEXT_TOO_LARGE = "The test text is too large for a link.";
export const LONG_LINK_NOTE = "Some chat apps and email clients cut links this long.";

export interface ShareChoices {
  text: { checked: boolean; disabled: boolean };
  tests: { checked: boolean; disabled: boolean };
}

/** The boxes as the dialog opens. */
export function initialChoices(textLength: number, hasTests: boolean): ShareChoices {
  const tooLarge = textLength > LINK_TEXT_LIMIT;
  return {
    text: { checked: textLength > 0 && !tooLarge, disabled: tooLarge },
    tests: { checked: hasTests, disabled: !hasTests },
  };
}

const count = (n: number) => n.toLocaleString("en-US");

/**
 * The note under the link: its length, then what the user should know.
 * `withoutText` is the length of the same link without the test text, given
 * when the text is in it.
 */
export function linkNote(linkLength: number, textLength: number, withoutText: number | null): string {
  const parts = [`${count(linkLength)} characters.`];
  if (textLength > LINK_TEXT_LIMIT) parts.push(TEXT_TOO_LARGE);
  if (linkLength > LONG_LINK) {
    parts.push(LONG_LINK_NOTE);
    if (withoutText !== null) parts.push(`Without the test text, it’s ${count(withoutText)} characters.`);
  }
  return parts.join(" ");
}
