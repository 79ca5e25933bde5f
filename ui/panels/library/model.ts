// What the library decides without the page: which records are patterns it
// keeps, how an export is read and written, what a search finds, and the
// workspace an entry puts in. Reading trusts nothing: one failing field makes
// the whole entry invalid, and unknown fields are not kept.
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
} from "../../model/documents";
import type { Conversion } from "../../analysis/convert";
import type { FlavorId } from "../../catalogue";
import type { WorkspaceSnapshot } from "../../model/project";

export interface LibraryEntry {
  /** "user:{time}-{random}" for own patterns, "preset:{slug}" for presets. */
  id: string;
  name: string;
  pattern: string;
  flags: string;
  /** Absent means `javascript`. */
  flavor?: string;
  description?: string;
  /** Presets only. */
  category?: string;
  /** Present when saved in Replace mode. */
  replacement?: string;
  replacementEscapes?: boolean;
  /** A test text to go with the pattern. */
  sample?: string;
  tests?: Tests;
  pipeline?: PipelineStep[];
  /** Milliseconds since the epoch. */
  savedAt?: number;
}

export const LIBRARY_FORMAT = "quilvex-library";
export const LIBRARY_FILE = "library.json";
/** The most entries a library, an export or the browser's old library may hold. */
export const ENTRIES_LIMIT = 10_000;
/** The largest export read, in bytes of the file and characters of its text. */
export const IMPORT_LIMIT = 50_000_000;

export const TOO_LARGE = "This file is too large to be a Quilvex library export.";
export const NOT_JSON = "That file is not valid JSON.";
export const NOT_AN_EXPORT = "This is not a Quilvex library export.";
export const invalidEntry = (n: number) => `Entry ${n} in this file isn’t a valid Quilvex pattern.`;
export const importedMessage = (n: number) =>
  n === 0 ? "Nothing new to import." : `Imported ${n} ${n === 1 ? "pattern" : "patterns"}.`;

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

/** An entry as the library keeps it, or null when any known field fails its check. */
export function readEntry(value: unknown, isFlavorId: (value: unknown) => boolean): LibraryEntry | null {
  if (!isRecord(value)) return null;
  const v = value;
  if (!isText(v.id, 200) || !isText(v.name, 500) || !isText(v.pattern, PATTERN_LIMIT) || !isText(v.flags, FLAGS_LIMIT)) {
    return null;
  }
  const entry: LibraryEntry = { id: v.id, name: v.name, pattern: v.pattern, flags: v.flags };
  const optional: [keyof LibraryEntry, (x: unknown) => boolean][] = [
    ["flavor", isFlavorId],
    ["description", (x) => isText(x, 2_000)],
    ["category", (x) => isText(x, 200)],
    ["replacement", (x) => isText(x, PATTERN_LIMIT)],
    ["replacementEscapes", (x) => typeof x === "boolean"],
    ["sample", (x) => isText(x, TEXT_LIMIT)],
    ["savedAt", (x) => typeof x === "number" && Number.isFinite(x)],
  ];
  for (const [key, check] of optional) {
    if (v[key] === undefined) continue;
    if (!check(v[key])) return null;
    (entry as unknown as Record<string, unknown>)[key] = v[key];
  }
  if (v.tests !== undefined) {
    const tests = readTests(v.tests);
    if (!tests) return null;
    entry.tests = tests;
  }
  if (v.pipeline !== undefined) {
    const pipeline = readPipeline(v.pipeline, true);
    if (!pipeline) return null;
    entry.pipeline = pipeline;
  }
  return entry;
}

export type ImportReading = { ok: true; entries: LibraryEntry[] } | { ok: false; message: string };

/** Reads an export's text (the library file is one too); the first failure is the answer. */
export function readImport(text: string, isFlavorId: (value: unknown) => boolean): ImportReading {
  if (text.length > IMPORT_LIMIT) return { ok: false, message: TOO_LARGE };
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return { ok: false, message: NOT_JSON };
  }
  // `format` and `version` aren't checked: a list of patterns is enough.
  if (!isRecord(value) || !Array.isArray(value.patterns) || value.patterns.length > ENTRIES_LIMIT) {
    return { ok: false, message: NOT_AN_EXPORT };
  }
  const entries: LibraryEntry[] = [];
  for (const [index, item] of value.patterns.entries()) {
    const entry = readEntry(item, isFlavorId);
    if (!entry) return { ok: false, message: invalidEntry(index + 1) };
    entries.push(entry);
  }
  return { ok: true, entries };
}

/** The export format (and the library file's text): indented by two spaces, no final line feed. */
export function libraryText(entries: readonly LibraryEntry[]): string {
  return JSON.stringify({ format: LIBRARY_FORMAT, version: 1, patterns: entries }, null, 2);
}

/**
 * The library the browser kept before it moved to a file: its first 10,000
 * entries, invalid ones dropped. It was a list of entries (an export's
 * `patterns` are taken too).
 */
export function readBrowserLibrary(raw: string | null, isFlavorId: (value: unknown) => boolean): LibraryEntry[] {
  if (raw === null) return [];
  let value: unknown;
  try {
    value = JSON.parse(raw);
  } catch {
    return [];
  }
  const list = Array.isArray(value) ? value : isRecord(value) && Array.isArray(value.patterns) ? value.patterns : [];
  return list
    .slice(0, ENTRIES_LIMIT)
    .map((item) => readEntry(item, isFlavorId))
    .filter((entry): entry is LibraryEntry => entry !== null);
}

/** Adds the entries whose id isn't in `list` yet, in front and in their order. */
export function mergeEntries(
  list: readonly LibraryEntry[],
  incoming: readonly LibraryEntry[],
): { list: LibraryEntry[]; added: number } {
  const known = new Set(list.map((entry) => entry.id));
  const fresh: LibraryEntry[] = [];
  for (const entry of incoming) {
    if (known.has(entry.id)) continue;
    known.add(entry.id);
    fresh.push(entry);
  }
  return { list: [...fresh, ...list], added: fresh.length };
}

/** The words of a search: split at white space, lower-cased. */
export function searchWords(search: string): string[] {
  return search.toLowerCase().split(/\s+/).filter((word) => word !== "");
}

/** Every word occurs in the entry's name, description, category, pattern and replacement. */
export function entryMatches(entry: LibraryEntry, words: readonly string[]): boolean {
  if (words.length === 0) return true;
  const haystack = [entry.name, entry.description ?? "", entry.category ?? "", entry.pattern, entry.replacement ?? ""]
    .join("\n")
    .toLowerCase();
  return words.every((word) => haystack.includes(word));
}

/** A new own entry's id: the time in base 36, "-", five random base-36 characters. */
export function newEntryId(now: number, random: () => number = Math.random): string {
  let tail = "";
  for (let index = 0; index < 5; index++) tail += Math.floor(random() * 36).toString(36);
  return `user:${now.toString(36)}-${tail}`;
}

export interface SaveChoices {
  name: string;
  description: string;
  /** The test text, when the user asked to include it. */
  sample?: string;
}

/** The entry for the workspace's snapshot (without its text) and the save dialog's fields. */
export function entryFromSnapshot(snapshot: WorkspaceSnapshot, choices: SaveChoices, id: string, now: number): LibraryEntry {
  const entry: LibraryEntry = { id, name: choices.name.trim(), pattern: snapshot.pattern, flags: snapshot.flags };
  if (snapshot.flavor !== "javascript") entry.flavor = snapshot.flavor;
  const description = choices.description.trim();
  if (description !== "") entry.description = description;
  if (snapshot.replacement !== undefined) {
    entry.replacement = snapshot.replacement;
    if (snapshot.replacementEscapes) entry.replacementEscapes = true;
  }
  if (choices.sample !== undefined) entry.sample = choices.sample;
  if (snapshot.tests && hasTestStrings(snapshot.tests)) entry.tests = snapshot.tests;
  if (snapshot.pipeline && snapshot.pipeline.length > 0) entry.pipeline = snapshot.pipeline;
  entry.savedAt = now;
  return entry;
}

/** The workspace an entry puts in; the text only with its sample ("+ text"). */
export function workspaceOf(entry: LibraryEntry, withSample: boolean): WorkspaceSnapshot {
  const workspace: WorkspaceSnapshot = { flavor: entry.flavor ?? "javascript", pattern: entry.pattern, flags: entry.flags };
  if (entry.replacement !== undefined) {
    workspace.replacement = entry.replacement;
    if (entry.replacementEscapes) workspace.replacementEscapes = true;
  }
  if (withSample && entry.sample !== undefined) workspace.text = entry.sample;
  if (entry.tests && hasTestStrings(entry.tests)) workspace.tests = entry.tests;
  if (entry.pipeline && entry.pipeline.length > 0) workspace.pipeline = entry.pipeline;
  return workspace;
}

/**
 * A preset's workspace rewritten for `flavor` by a conversion: its pattern,
 * flags and replacement (with its escapes) are the conversion's; the rest stays.
 */
export function convertedWorkspace(workspace: WorkspaceSnapshot, flavor: FlavorId, conversion: Conversion): WorkspaceSnapshot {
  const converted: WorkspaceSnapshot = { ...workspace, flavor, pattern: conversion.pattern, flags: conversion.flags };
  delete converted.replacementEscapes;
  if (conversion.replacement !== undefined) {
    converted.replacement = conversion.replacement;
    if (conversion.replacementEscapes) converted.replacementEscapes = true;
  }
  return converted;
}

/** The convert bar's title over a preset's conversion notes. */
export const presetConvertedTitle = (name: string, from: string, to: string) => `“${name}” is written for ${from}; in ${to}:`;

/** How an entry's pattern and replacement are shown in its item. */
export function entryLines(entry: LibraryEntry): { pattern: string; replacement: string | null } {
  const replacement = entry.replacement === undefined ? null : entry.replacement === "" ? "→ (delete)" : `→ ${entry.replacement}`;
  return { pattern: `/${entry.pattern}/${entry.flags}`, replacement };
}

export const EMPTY_LIBRARY = "Save the current pattern to reuse it later.";
export const NONE_OF_YOURS = "None of your patterns match.";
export const nothingMatches = (search: string) => `Nothing matches “${search}”.`;
export const keptIn = (where: string) => `Kept in ${where}.`;

export interface LibraryView {
  own: LibraryEntry[];
  /** The line in place of own patterns, when none shows. */
  ownEmpty: string | null;
  sections: { category: string; entries: LibraryEntry[] }[];
  /** When the search hides everything. */
  nothing: string | null;
}

/** What the panel shows for a search: own patterns, then the presets by category in their order. */
export function libraryView(own: readonly LibraryEntry[], presets: readonly LibraryEntry[], search: string): LibraryView {
  const words = searchWords(search);
  const shownOwn = own.filter((entry) => entryMatches(entry, words));
  const sections: LibraryView["sections"] = [];
  for (const preset of presets) {
    if (!entryMatches(preset, words)) continue;
    const category = preset.category ?? "Other";
    let section = sections.find((candidate) => candidate.category === category);
    if (!section) sections.push((section = { category, entries: [] }));
    section.entries.push(preset);
  }
  const anything = shownOwn.length > 0 || sections.length > 0;
  let ownEmpty: string | null = null;
  if (own.length === 0) ownEmpty = EMPTY_LIBRARY;
  else if (shownOwn.length === 0 && anything) ownEmpty = NONE_OF_YOURS;
  return { own: shownOwn, ownEmpty, sections, nothing: anything ? null : nothingMatches(search) };
}
