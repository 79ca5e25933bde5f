import { describe, expect, it } from "vitest";
import type { HistoryEntry } from "../../model/history";
import { BUTTON_TOOLTIP, emptyText, FOOTER, menuItem, menuItems, moveFocus, SEARCH_FIELD } from "./model";

const now = new Date(2024, 2, 10, 12, 0).getTime();
const entry = (more: Partial<HistoryEntry>): HistoryEntry => ({ pattern: "a+", flags: "gi", at: now, ...more });

describe("an item of the menu", () => {
  it.each([
    ["no replacement, no count", entry({}), ["/a+/gi", null, "just now"]],
    ["one match", entry({ matches: 1, at: now - 5 * 60_000 }), ["/a+/gi", null, "1 match · 5 min ago"]],
    ["no match is still a count", entry({ matches: 0 }), ["/a+/gi", null, "0 matches · just now"]],
    ["a replacement", entry({ replacement: "<$&>", matches: 20_000 }), ["/a+/gi", "→ <$&>", "20000 matches · just now"]],
    ["an empty replacement", entry({ replacement: "", flags: "" }), ["/a+/", "→ (empty)", "just now"]],
  ])("%s", (_name, e, [title, replacement, meta]) => {
    const item = menuItem(e, now);
    expect([item.title, item.replacement, item.meta]).toEqual([title, replacement, meta]);
  });

  it("names its remove button after the pattern", () => {
    expect(menuItem(entry({ pattern: "x|y" }), now).removeLabel).toBe("Remove /x|y/ from the history");
  });

  it("shows a very long pattern cut, never inside a surrogate pair", () => {
    const long = "a".repeat(999) + "😀" + "b".repeat(5_000);
    const item = menuItem(entry({ pattern: long }), now);
    expect(item.title).toBe(`/${"a".repeat(999)}…/gi`);
  });
});

describe("the list for a search", () => {
  const history = [entry({ pattern: "cat" }), entry({ pattern: "dog", replacement: "Cat" })];
  it("keeps the entries every word occurs in, newest first", () => {
    expect(menuItems(history, "CAT", now).map((item) => item.entry.pattern)).toEqual(["cat", "dog"]);
    expect(menuItems(history, "cat dog", now).map((item) => item.entry.pattern)).toEqual(["dog"]);
  });

  it.each([
    [0, 0, "Patterns you try show up here."],
    [3, 0, "Nothing matches."],
    [3, 1, null],
  ])("%d entries, %d shown: %j", (total, shown, text) => {
    expect(emptyText(total, shown)).toBe(text);
  });
});

describe("the arrow keys", () => {
  it.each([
    [SEARCH_FIELD, "ArrowDown", 3, 0],
    [0, "ArrowDown", 3, 1],
    [2, "ArrowDown", 3, 2],
    [SEARCH_FIELD, "ArrowDown", 0, SEARCH_FIELD],
    [1, "ArrowUp", 3, 0],
    [0, "ArrowUp", 3, SEARCH_FIELD],
    [SEARCH_FIELD, "ArrowUp", 3, SEARCH_FIELD],
  ] as const)("from %d, %s among %d goes to %d", (from, key, count, to) => {
    expect(moveFocus(from, key, count)).toBe(to);
  });
});

it("writes its shortcuts for Linux", () => {
  expect(BUTTON_TOOLTIP).toBe("Patterns you tried (Alt+↑ and Alt+↓ in the pattern step through them)");
  expect(FOOTER).toBe("In the pattern field, Alt+↑ and Alt+↓ step through these too.");
});
