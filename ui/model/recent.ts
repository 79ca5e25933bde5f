// The recent list: files and folders opened, newest first, stored under
// `quilvex:recent` and shown in File → Open Recent.

export const RECENT_KEY = "quilvex:recent";
export const RECENT_LIMIT = 10;

export interface RecentEntry {
  path: string;
  name: string;
  /** True for a folder. */
  folder?: true;
}

/** Reads the stored list; entries of the wrong shape are dropped. */
export function readRecent(raw: string | null): RecentEntry[] {
  let value: unknown;
  try {
    value = raw === null ? [] : JSON.parse(raw);
  } catch {
    return [];
  }
  if (!Array.isArray(value)) return [];
  const entries: RecentEntry[] = [];
  for (const item of value) {
    if (typeof item !== "object" || item === null) continue;
    const { path, name, folder } = item as Record<string, unknown>;
    if (typeof path !== "string" || path.length > 4_000 || typeof name !== "string" || name.length > 1_000) continue;
    entries.push(folder === true ? { path, name, folder: true } : { path, name });
    if (entries.length === RECENT_LIMIT) break;
  }
  return entries;
}

/** The list with `entry` first, any older entry of the same path gone, cut to ten. */
export function withRecent(list: readonly RecentEntry[], entry: RecentEntry): RecentEntry[] {
  return [entry, ...list.filter((old) => old.path !== entry.path)].slice(0, RECENT_LIMIT);
}

export function withoutRecent(list: readonly RecentEntry[], path: string): RecentEntry[] {
  return list.filter((entry) => entry.path !== path);
}

/** The menu label of an entry. */
export function recentLabel(entry: RecentEntry): string {
  return entry.folder ? `${entry.name} — Folder` : entry.name;
}
