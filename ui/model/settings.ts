// The user's preferences: one record under `quilvex:settings`, read key by
// key (a missing or invalid value falls back to its default alone), and the
// theme, kept apart under `quilvex:theme` so the page can apply it before it
// is drawn.

export const SETTINGS_KEY = "quilvex:settings";
export const SETTINGS_TAB_KEY = "quilvex:settings-tab";
export const THEME_KEY = "quilvex:theme";

export type TextSize = "small" | "medium" | "large" | "larger";
export type SidePlacement = "beside" | "below";
export type FlavorSwitch = "offer" | "convert" | "keep";
export type Theme = "system" | "light" | "dark";

export interface Settings {
  textSize: TextSize;
  side: SidePlacement;
  flavorSwitch: FlavorSwitch;
  skipFolders: readonly string[];
  skipFileTypes: readonly string[];
  emacsEngine: "installed" | "own";
  suggestions: "on" | "off";
  updateChecks: "on" | "off";
}

export const DEFAULT_SKIP_FOLDERS: readonly string[] = [
  "node_modules", ".git", ".hg", ".svn", "dist", "build", "target", ".next", ".cache", "vendor",
];

export const DEFAULT_SKIP_FILE_TYPES: readonly string[] = [
  "*.bak", "*.bak-*", "*.exe", "*.dll", "*.so", "*.dylib", "*.o", "*.a", "*.lib", "*.obj", "*.class", "*.jar",
  "*.pyc", "*.wasm", "*.zip", "*.gz", "*.tgz", "*.bz2", "*.xz", "*.7z", "*.rar", "*.dmg", "*.iso", "*.png",
  "*.jpg", "*.jpeg", "*.gif", "*.webp", "*.ico", "*.bmp", "*.tiff", "*.psd", "*.pdf", "*.mp3", "*.wav", "*.mp4",
  "*.mov", "*.avi", "*.mkv", "*.woff", "*.woff2", "*.ttf", "*.otf", "*.sqlite", "*.db",
];

export const DEFAULT_SETTINGS: Settings = {
  textSize: "medium",
  side: "beside",
  flavorSwitch: "offer",
  skipFolders: DEFAULT_SKIP_FOLDERS,
  skipFileTypes: DEFAULT_SKIP_FILE_TYPES,
  emacsEngine: "installed",
  suggestions: "on",
  updateChecks: "on",
};

/** The editor scale of each text size (the style variable `--editor-scale`). */
export const EDITOR_SCALE: Record<TextSize, number> = { small: 0.875, medium: 1, large: 1.15, larger: 1.3 };

const CHOICES = {
  textSize: ["small", "medium", "large", "larger"],
  side: ["beside", "below"],
  flavorSwitch: ["offer", "convert", "keep"],
  emacsEngine: ["installed", "own"],
  suggestions: ["on", "off"],
  updateChecks: ["on", "off"],
} as const;

const LIST_LIMITS = { skipFolders: 200, skipFileTypes: 500 } as const;
const LIST_ENTRY_LENGTH = 200;

function readList(value: unknown, limit: number): string[] | null {
  if (!Array.isArray(value) || value.length > limit) return null;
  if (!value.every((entry) => typeof entry === "string" && entry.length <= LIST_ENTRY_LENGTH)) return null;
  return value as string[];
}

const sameList = (a: readonly string[], b: readonly string[]) => a.length === b.length && a.every((x, i) => x === b[i]);

/** Reads the stored settings: every key on its own, defaults for what fails. */
export function readSettings(raw: string | null): Settings {
  let record: unknown = null;
  try {
    record = raw === null ? null : JSON.parse(raw);
  } catch {
    record = null;
  }
  if (typeof record !== "object" || record === null || Array.isArray(record)) return DEFAULT_SETTINGS;
  const r = record as Record<string, unknown>;
  const settings: Settings = { ...DEFAULT_SETTINGS };
  for (const key of Object.keys(CHOICES) as (keyof typeof CHOICES)[]) {
    const value = r[key];
    if ((CHOICES[key] as readonly unknown[]).includes(value)) (settings as unknown as Record<string, unknown>)[key] = value;
  }
  const folders = readList(r.skipFolders, LIST_LIMITS.skipFolders);
  if (folders) settings.skipFolders = folders;
  const types = readList(r.skipFileTypes, LIST_LIMITS.skipFileTypes);
  // The older default lacked the two backup patterns; it reads as today's.
  if (types) settings.skipFileTypes = sameList(types, DEFAULT_SKIP_FILE_TYPES.slice(2)) ? DEFAULT_SKIP_FILE_TYPES : types;
  return settings;
}

/**
 * A list as typed in the settings: one entry per line, trimmed (folders also
 * lose trailing slashes), empty lines dropped, duplicates kept once.
 */
export function normaliseList(text: string, kind: "skipFolders" | "skipFileTypes"): string[] {
  const seen = new Set<string>();
  for (const line of text.split(/\r\n|\r|\n/)) {
    let entry = line.trim();
    if (kind === "skipFolders") entry = entry.replace(/\/+$/, "").trim();
    if (entry !== "" && entry.length <= LIST_ENTRY_LENGTH) seen.add(entry);
  }
  return [...seen].slice(0, LIST_LIMITS[kind]);
}

export function readTheme(raw: string | null): Theme {
  return raw === "light" || raw === "dark" ? raw : "system";
}
