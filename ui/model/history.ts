// The pattern history: patterns the user tried, newest first, stored under
// `quilvex:history`. Its rules (what is equal, how a record lands, how the
// list is read back and searched) are pure functions here.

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
