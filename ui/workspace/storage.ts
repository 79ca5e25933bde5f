// The stored workspace: what a reload or the next start continues from.
//
// Written 300 ms after the last change under `quilvex:v1`, read once at start.
// Reading trusts nothing: a record without a usable pattern and flags is
// ignored whole; any other field that fails its check is dropped on its own.

export const WORKSPACE_KEY = "quilvex:v1";
export const SAVE_DELAY_MS = 300;
export const PATTERN_LIMIT = 200_000;
export const FLAGS_LIMIT = 20;
export const TEXT_LIMIT = 5_000_000;
/** Texts longer than this are not kept in storage, which holds only a few MB. */
export const STORED_TEXT_LIMIT = 1_000_000;

export interface StoredFile {
  name: string;
  path?: string;
  size: number;
  edited: boolean;
}

/** The fields of the workspace that are stored. */
export interface StoredWorkspace {
  flavor?: string;
  patternFlavor?: string;
  pattern: string;
  flags: string;
  text?: string;
  file?: StoredFile;
  replace?: boolean;
  replacement?: string;
  replacementEscapes?: boolean;
}

export const FIRST_START: Readonly<StoredWorkspace> = {
  flavor: "javascript",
  pattern: "fo{2,}",
  flags: "g",
  text: "foo\nbar\nbaz\nfooo\n",
};

const isString = (value: unknown, limit: number): value is string =>
  typeof value === "string" && value.length <= limit;

/** Checks a stored record; `isFlavorId` decides which flavors are known. */
export function readStoredWorkspace(raw: string | null, isFlavorId: (value: unknown) => boolean): StoredWorkspace {
  let record: unknown;
  try {
    record = raw === null ? null : JSON.parse(raw);
  } catch {
    record = null;
  }
  if (typeof record !== "object" || record === null || Array.isArray(record)) return { ...FIRST_START };
  const r = record as Record<string, unknown>;
  if (!isString(r.pattern, PATTERN_LIMIT) || !isString(r.flags, FLAGS_LIMIT)) return { ...FIRST_START };

  const stored: StoredWorkspace = { pattern: r.pattern, flags: r.flags };
  if (isFlavorId(r.flavor)) stored.flavor = r.flavor as string;
  if (isFlavorId(r.patternFlavor)) stored.patternFlavor = r.patternFlavor as string;
  if (isString(r.text, TEXT_LIMIT)) stored.text = r.text;
  const file = readFile(r.file);
  if (file) stored.file = file;
  if (typeof r.replace === "boolean") stored.replace = r.replace;
  if (isString(r.replacement, PATTERN_LIMIT)) stored.replacement = r.replacement;
  if (typeof r.replacementEscapes === "boolean") stored.replacementEscapes = r.replacementEscapes;
  return stored;
}

function readFile(value: unknown): StoredFile | null {
  if (typeof value !== "object" || value === null) return null;
  const f = value as Record<string, unknown>;
  if (!isString(f.name, 1_000) || typeof f.size !== "number" || !Number.isFinite(f.size)) return null;
  const file: StoredFile = { name: f.name, size: f.size, edited: f.edited === true };
  if (isString(f.path, 4_000)) file.path = f.path;
  return file;
}

/** The record to store; `patternFlavor` only when it differs, the text only when small enough. */
export function storedRecord(workspace: Required<Omit<StoredWorkspace, "text" | "patternFlavor" | "file">> & {
  patternFlavor: string;
  text: string;
  file: StoredFile | null;
}): StoredWorkspace {
  return {
    flavor: workspace.flavor,
    ...(workspace.patternFlavor !== workspace.flavor ? { patternFlavor: workspace.patternFlavor } : {}),
    pattern: workspace.pattern,
    flags: workspace.flags,
    ...(workspace.text.length <= STORED_TEXT_LIMIT ? { text: workspace.text } : {}),
    ...(workspace.file ? { file: workspace.file } : {}),
    replace: workspace.replace,
    replacement: workspace.replacement,
    replacementEscapes: workspace.replacementEscapes,
  };
}

/** Reads the stored workspace; a refused storage reads as a first start. */
export function loadWorkspace(storage: Storage | null, isFlavorId: (value: unknown) => boolean): StoredWorkspace {
  let raw: string | null = null;
  try {
    raw = storage?.getItem(WORKSPACE_KEY) ?? null;
  } catch {
    raw = null;
  }
  return readStoredWorkspace(raw, isFlavorId);
}

/** Writes the record; a full or refused storage is ignored, and the session goes on. */
export function saveWorkspace(storage: Storage | null, record: StoredWorkspace): void {
  try {
    storage?.setItem(WORKSPACE_KEY, JSON.stringify(record));
  } catch {
    // Nothing to do: the next start uses what was stored before.
  }
}
