// What the history menu shows, as plain values: the items for a search, their
// texts, the empty-list line and where the arrow keys move the focus.
import { ageText, filterHistory, type HistoryEntry } from "../../model/history";
import { forLinux } from "../../shell/shortcuts";

export const BUTTON_TOOLTIP = forLinux("Patterns you tried (⌥↑ and ⌥↓ in the pattern step through them)");
export const FOOTER = forLinux("In the pattern field, ⌥↑ and ⌥↓ step through these too.");
export const CLEAR_TOOLTIP = "Remove every pattern from the history";
export const REMOVE_TOOLTIP = "Remove from the history";

/** Patterns longer than this are shown cut, with an ellipsis: the menu is for recognising them. */
export const SHOWN_PATTERN_LIMIT = 1_000;

export interface MenuItem {
  entry: HistoryEntry;
  /** "/{pattern}/{flags}" */
  title: string;
  /** "→ {replacement}", "→ (empty)", or null without a replacement. */
  replacement: string | null;
  /** "{n} {match|matches} · {age}", or the age alone when no count was stored. */
  meta: string;
  /** The accessible name of the item's remove button. */
  removeLabel: string;
}

function cut(text: string): string {
  if (text.length <= SHOWN_PATTERN_LIMIT) return text;
  let end = SHOWN_PATTERN_LIMIT;
  // Never split a surrogate pair.
  const last = text.charCodeAt(end - 1);
  if (last >= 0xd800 && last <= 0xdbff) end -= 1;
  return `${text.slice(0, end)}…`;
}

export function menuItem(entry: HistoryEntry, now: number): MenuItem {
  const pattern = cut(entry.pattern);
  const age = ageText(entry.at, now);
  const replacement =
    entry.replacement === undefined ? null : entry.replacement === "" ? "→ (empty)" : `→ ${cut(entry.replacement)}`;
  const meta =
    entry.matches === undefined ? age : `${entry.matches} ${entry.matches === 1 ? "match" : "matches"} · ${age}`;
  return { entry, title: `/${pattern}/${entry.flags}`, replacement, meta, removeLabel: `Remove /${pattern}/ from the history` };
}

/** The items the search leaves, newest first. */
export function menuItems(history: readonly HistoryEntry[], search: string, now: number): MenuItem[] {
  return filterHistory(history, search).map((entry) => menuItem(entry, now));
}

/** The line shown instead of an empty list; null when there are items. */
export function emptyText(total: number, shown: number): string | null {
  if (shown > 0) return null;
  return total === 0 ? "Patterns you try show up here." : "Nothing matches.";
}

/** Where the focus is in the menu: the search field (-1) or an item by its index. */
export type MenuFocus = number;
export const SEARCH_FIELD: MenuFocus = -1;

/**
 * Where Up or Down moves the focus among `count` items: Down from the search
 * field to the first item, Up from the first back to the search field; the
 * ends do not wrap.
 */
export function moveFocus(from: MenuFocus, key: "ArrowUp" | "ArrowDown", count: number): MenuFocus {
  if (key === "ArrowDown") return from + 1 < count ? from + 1 : from;
  return Math.max(from - 1, SEARCH_FIELD);
}
