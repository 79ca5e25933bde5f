// The pattern history: patterns the user tried, newest first, stored under
// `quilvex:history`. Its rules (what is equal, how a record lands, how the
// list is read back and searched) are pure functions here.
import { FLAGS_LIMIT, PATTERN_LIMIT } from "./documents";

export const HISTORY_KEY = "quilvex:history";
export const HISTORY_LIMIT = 50;

export interface HistoryEntry {
  /** Absent for `javascript`. */
  flavor?: string;
  pattern: string;
  flags: string;
  /** Present only when recorded in Replace mode. */
  replacement?: string;
  /** Present only when true and in Replace mode. */
  replacementEscapes?: true;
  /** The match count of the run, when the run was settled. */
  matches?: number;
  /** Milliseconds since the epoch. */
  at: number;
}

const isShortString = (value: unknown, limit: number): value is string => typeof value === "string" && value.length <= limit;
const isCount = (value: unknown): value is number => typeof value === "number" && Number.isInteger(value) && value >= 0;

/**
 * One stored entry, checked field by field; null when any field has the wrong
 * type or is too long, or the flavor is not one `isFlavorId` knows.
 */
function readEntry(value: unknown, isFlavorId: (value: unknown) => boolean): HistoryEntry | null {
  if (typeof value !== "object" || value === null || Array.isArray(value)) return null;
  const r = value as Record<string, unknown>;
  if (!isShortString(r.pattern, PATTERN_LIMIT) || r.pattern === "") return null;
  if (!isShortString(r.flags, FLAGS_LIMIT)) return null;
  if (typeof r.at !== "number" || !Number.isFinite(r.at)) return null;
  if (r.flavor !== undefined && !isFlavorId(r.flavor)) return null;
  if (r.replacement !== undefined && !isShortString(r.replacement, PATTERN_LIMIT)) return null;
  if (r.replacementEscapes !== undefined && typeof r.replacementEscapes !== "boolean") return null;
  if (r.matches !== undefined && !isCount(r.matches)) return null;

  const entry: HistoryEntry = { pattern: r.pattern, flags: r.flags, at: r.at };
  if (r.flavor !== undefined && r.flavor !== "javascript") entry.flavor = r.flavor as string;
  if (r.replacement !== undefined) {
    entry.replacement = r.replacement;
    if (r.replacementEscapes === true) entry.replacementEscapes = true;
  }
  if (r.matches !== undefined) entry.matches = r.matches;
  return entry;
}

/**
 * The history as stored: the first 50 entries of the array, less those that
 * fail their check. Anything that is not a JSON array reads as no history.
 */
export function readHistory(raw: string | null, isFlavorId: (value: unknown) => boolean): HistoryEntry[] {
  let parsed: unknown;
  try {
    parsed = raw === null ? null : JSON.parse(raw);
  } catch {
    return [];
  }
  if (!Array.isArray(parsed)) return [];
  const entries: HistoryEntry[] = [];
  for (const item of parsed.slice(0, HISTORY_LIMIT)) {
    const entry = readEntry(item, isFlavorId);
    if (entry) entries.push(entry);
  }
  return entries;
}

/** Same flavor (absent meaning `javascript`), pattern, flags and replacement, and both with or both without escapes. */
export function sameEntry(a: HistoryEntry, b: HistoryEntry): boolean {
  return (
    (a.flavor ?? "javascript") === (b.flavor ?? "javascript") &&
    a.pattern === b.pattern &&
    a.flags === b.flags &&
    a.replacement === b.replacement &&
    (a.replacementEscapes === true) === (b.replacementEscapes === true)
  );
}

/**
 * The history after recording `entry`. When the newest entry equals it, only
 * that entry's time (and count, when `entry` has one) is refreshed; otherwise
 * `entry` goes first, an equal older one goes, and the list keeps its 50 newest.
 */
export function recordEntry(history: readonly HistoryEntry[], entry: HistoryEntry): HistoryEntry[] {
  const newest = history[0];
  if (newest && sameEntry(newest, entry)) {
    const refreshed: HistoryEntry = { ...newest, at: entry.at };
    if (entry.matches !== undefined) refreshed.matches = entry.matches;
    return [refreshed, ...history.slice(1)];
  }
  return [entry, ...history.filter((old) => !sameEntry(old, entry))].slice(0, HISTORY_LIMIT);
}

/** The history without the entries equal to `entry` that were recorded at the same time. */
export function removeEntry(history: readonly HistoryEntry[], entry: HistoryEntry): HistoryEntry[] {
  return history.filter((old) => !(old.at === entry.at && sameEntry(old, entry)));
}

/**
 * The entries every word of `search` occurs in (ignoring case), each entry
 * read as its pattern, flags and replacement on lines of their own. An empty
 * search keeps them all.
 */
export function filterHistory(history: readonly HistoryEntry[], search: string): readonly HistoryEntry[] {
  const words = search.toLowerCase().split(/\s+/).filter((word) => word !== "");
  if (words.length === 0) return history;
  return history.filter((entry) => {
    const haystack = `${entry.pattern}\n${entry.flags}\n${entry.replacement ?? ""}`.toLowerCase();
    return words.every((word) => haystack.includes(word));
  });
}

const MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];
const MINUTE = 60_000;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

/**
 * How long ago `at` was, as the menu says it: "just now", "{m} min ago",
 * "{h} h ago", "{d} day(s) ago", and beyond a week the month and day in the
 * local calendar. A time in the future (a clock set back) is "just now".
 */
export function ageText(at: number, now: number): string {
  const age = now - at;
  if (age < MINUTE) return "just now";
  if (age < HOUR) return `${Math.round(age / MINUTE)} min ago`;
  if (age < DAY) return `${Math.round(age / HOUR)} h ago`;
  if (age < 7 * DAY) {
    const days = Math.round(age / DAY);
    return `${days} ${days === 1 ? "day" : "days"} ago`;
  }
  const date = new Date(at);
  return `${MONTHS[date.getMonth()]} ${date.getDate()}`;
}
