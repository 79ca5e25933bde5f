// The stored workspace: what a reload or the next start continues from.
//
// Written 300 ms after the last change under `quilvex:v1`, read once at start.
// Reading trusts nothing: a record without a usable pattern and flags is
// ignored whole; any other field that fails its check is dropped on its own.
import {
  FLAGS_LIMIT,
  hasTestStrings,
  isText,
  PATTERN_LIMIT,
  type PipelineStep,
  readPipeline,
  readTests,
  TEXT_LIMIT,
  type Tests,
} from "./documents";
import {
  CODE_OPERATIONS,
  type CodeOperation,
  type ExplainAs,
  MATCH_VIEWS,
  type MatchView,
  type OpenedFile,
  SIDE_TABS,
  type SideTab,
  type TextMode,
} from "./state";

export const WORKSPACE_KEY = "quilvex:v1";
export const SAVE_DELAY_MS = 300;
/** Texts longer than this are not kept in storage, which holds only a few MB. */
export const STORED_TEXT_LIMIT = 1_000_000;

/** The languages of the Code tab, by id. */
export const CODE_LANGUAGES: readonly string[] = [
  "javascript", "typescript", "dart", "python", "php", "perl", "ruby", "java", "kotlin", "csharp", "fsharp", "vb",
  "powershell", "go", "rust", "swift", "cpp", "c", "shell", "lua", "vim", "elisp", "vba", "vbscript",
];

export type StoredFile = OpenedFile;

export interface StoredProject {
  name: string;
  path?: string;
  savedHash?: string;
}

/** The fields of the workspace that are stored; all but `pattern` and `flags` may be absent. */
export interface StoredWorkspace {
  flavor?: string;
  patternFlavor?: string;
  pattern: string;
  flags: string;
  text?: string;
  file?: StoredFile;
  tab?: SideTab;
  matchView?: MatchView;
  explainAs?: ExplainAs;
  replace?: boolean;
  replacement?: string;
  replacementEscapes?: boolean;
  codeLanguage?: string;
  codeOperation?: CodeOperation;
  textMode?: TextMode;
  tests?: Tests;
  pipeline?: PipelineStep[];
  side?: boolean;
  project?: StoredProject;
}

export const FIRST_START: Readonly<StoredWorkspace> = {
  flavor: "javascript",
  pattern: "fo{2,}",
  flags: "g",
  text: "foo\nbar\nbaz\nfooo\n",
};

const oneOf = <T extends string>(value: unknown, allowed: readonly T[]): value is T =>
  typeof value === "string" && (allowed as readonly string[]).includes(value);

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
  if (!isText(r.pattern, PATTERN_LIMIT) || !isText(r.flags, FLAGS_LIMIT)) return { ...FIRST_START };

  const stored: StoredWorkspace = { pattern: r.pattern, flags: r.flags };
  if (isFlavorId(r.flavor)) stored.flavor = r.flavor as string;
  if (isFlavorId(r.patternFlavor)) stored.patternFlavor = r.patternFlavor as string;
  if (isText(r.text, TEXT_LIMIT)) stored.text = r.text;
  const file = readFile(r.file);
  if (file) stored.file = file;
  if (oneOf(r.tab, SIDE_TABS)) stored.tab = r.tab;
  if (oneOf(r.matchView, MATCH_VIEWS)) stored.matchView = r.matchView;
  if (oneOf(r.explainAs, ["tree", "diagram"] as const)) stored.explainAs = r.explainAs;
  if (typeof r.replace === "boolean") stored.replace = r.replace;
  if (isText(r.replacement, PATTERN_LIMIT)) stored.replacement = r.replacement;
  if (typeof r.replacementEscapes === "boolean") stored.replacementEscapes = r.replacementEscapes;
  if (oneOf(r.codeLanguage, CODE_LANGUAGES)) stored.codeLanguage = r.codeLanguage;
  if (oneOf(r.codeOperation, CODE_OPERATIONS)) stored.codeOperation = r.codeOperation;
  if (oneOf(r.textMode, ["text", "files"] as const)) stored.textMode = r.textMode;
  const tests = r.tests === undefined ? null : readTests(r.tests);
  if (tests) stored.tests = tests;
  const pipeline = r.pipeline === undefined ? null : readPipeline(r.pipeline, false);
  if (pipeline) stored.pipeline = pipeline;
  if (typeof r.side === "boolean") stored.side = r.side;
  const project = readProjectRef(r.project);
  if (project) stored.project = project;
  return stored;
}

function readFile(value: unknown): StoredFile | null {
  if (typeof value !== "object" || value === null) return null;
  const f = value as Record<string, unknown>;
  if (!isText(f.name, 1_000) || typeof f.size !== "number" || !Number.isFinite(f.size)) return null;
  const file: StoredFile = { name: f.name, size: f.size, edited: f.edited === true };
  if (isText(f.path, 4_000)) file.path = f.path;
  return file;
}

function readProjectRef(value: unknown): StoredProject | null {
  if (typeof value !== "object" || value === null) return null;
  const p = value as Record<string, unknown>;
  if (!isText(p.name, 1_000)) return null;
  const project: StoredProject = { name: p.name };
  if (isText(p.path, 4_000)) project.path = p.path;
  if (isText(p.savedHash, 64)) project.savedHash = p.savedHash;
  return project;
}

/** What the stored record is made from: the live workspace's values. */
export interface RecordSource {
  flavor: string;
  patternFlavor: string;
  pattern: string;
  flags: string;
  text: string;
  file: StoredFile | null;
  tab?: SideTab;
  matchView?: MatchView;
  explainAs?: ExplainAs;
  replace: boolean;
  replacement: string;
  replacementEscapes: boolean;
  codeLanguage?: string;
  codeOperation?: CodeOperation;
  textMode?: TextMode;
  tests?: Tests;
  pipeline?: readonly PipelineStep[];
  side?: boolean;
  project?: StoredProject | null;
}

/** The record to store; `patternFlavor` only when it differs, the text only when small enough. */
export function storedRecord(source: RecordSource): StoredWorkspace {
  // Built field by field, so the stored record keeps one order.
  const record = { flavor: source.flavor } as StoredWorkspace;
  if (source.patternFlavor !== source.flavor) record.patternFlavor = source.patternFlavor;
  record.pattern = source.pattern;
  record.flags = source.flags;
  if (source.text.length <= STORED_TEXT_LIMIT) record.text = source.text;
  if (source.file) record.file = source.file;
  if (source.tab) record.tab = source.tab;
  if (source.matchView) record.matchView = source.matchView;
  if (source.explainAs) record.explainAs = source.explainAs;
  record.replace = source.replace;
  record.replacement = source.replacement;
  record.replacementEscapes = source.replacementEscapes;
  if (source.codeLanguage) record.codeLanguage = source.codeLanguage;
  if (source.codeOperation) record.codeOperation = source.codeOperation;
  if (source.textMode) record.textMode = source.textMode;
  if (source.tests && hasTestStrings(source.tests)) record.tests = source.tests;
  if (source.pipeline && source.pipeline.length > 0) record.pipeline = [...source.pipeline];
  if (source.side !== undefined) record.side = source.side;
  if (source.project) record.project = source.project;
  return record;
}

/** Reads a key; a refused storage reads as nothing stored. */
export function readKey(storage: Storage | null, key: string): string | null {
  try {
    return storage?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

/** Writes a key (or removes it for null); a full or refused storage is ignored, and the session goes on. */
export function writeKey(storage: Storage | null, key: string, value: string | null): void {
  try {
    if (value === null) storage?.removeItem(key);
    else storage?.setItem(key, value);
  } catch {
    // Nothing to do: the next start uses what was stored before.
  }
}

/** Reads the stored workspace; a refused storage reads as a first start. */
export function loadWorkspace(storage: Storage | null, isFlavorId: (value: unknown) => boolean): StoredWorkspace {
  return readStoredWorkspace(readKey(storage, WORKSPACE_KEY), isFlavorId);
}

export function saveWorkspace(storage: Storage | null, record: StoredWorkspace): void {
  writeKey(storage, WORKSPACE_KEY, JSON.stringify(record));
}

