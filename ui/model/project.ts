// Project files: a workspace saved by the user as a `.quilvex` file, its
// text, how it is read back (every failure a message), and whether the live
// workspace still matches what was saved.
import type { Text } from "@codemirror/state";
import {
  FLAGS_LIMIT,
  hasTestStrings,
  isText,
  PATTERN_LIMIT,
  type PipelineStep,
  readPipeline,
  readTests,
  type Tests,
} from "./documents";
import type { Baseline, Documents, SessionState } from "./state";
import { formatSize } from "./text-file";

export const PROJECT_EXTENSION = "quilvex";
/** The largest project file opened, in bytes. */
export const LARGEST_PROJECT_BYTES = 60 * 1_048_576;
const PROJECT_TEXT_LIMIT = 50_000_000;
const WEB_ENGINES = ["V8", "JavaScriptCore", "SpiderMonkey"];

/** Why a project file of `size` bytes isn't opened, or null when it may be. */
export function projectTooLarge(name: string, size: number): string | null {
  return size > LARGEST_PROJECT_BYTES
    ? `${name} is ${formatSize(size)}; projects up to ${formatSize(LARGEST_PROJECT_BYTES)} can be opened.`
    : null;
}

/** The document part of a workspace, as projects, the library and sharing carry it. */
export interface WorkspaceSnapshot {
  flavor: string;
  pattern: string;
  /** The effective flags. */
  flags: string;
  /** Present only in Replace mode. */
  replacement?: string;
  replacementEscapes?: true;
  text?: string;
  tests?: Tests;
  pipeline?: PipelineStep[];
}

/** A project file read back: the workspace it holds and the web engine it was saved with. */
export interface ProjectFile {
  workspace: WorkspaceSnapshot & { text: string };
  engine: string | null;
}

/** What reading needs to know of flavors. */
export interface FlavorFacts {
  isFlavorId(value: unknown): boolean;
  label(flavor: string): string;
  hasFlag(flavor: string, letter: string): boolean;
}

/** The snapshot of the live workspace (with its text when asked). */
export function snapshotOf(state: SessionState, flags: string, withText: boolean): WorkspaceSnapshot {
  const snapshot: WorkspaceSnapshot = { flavor: state.flavor, pattern: state.docs.pattern.toString(), flags };
  if (state.replace) {
    snapshot.replacement = state.docs.replacement.toString();
    if (state.replacementEscapes) snapshot.replacementEscapes = true;
  }
  if (withText) snapshot.text = state.docs.text.toString();
  if (hasTestStrings(state.tests)) snapshot.tests = state.tests;
  if (state.pipeline.length > 0) snapshot.pipeline = [...state.pipeline];
  return snapshot;
}

/** The text of a project file: its fields in their order, indented by two spaces, a line feed at the end. */
export function projectText(snapshot: WorkspaceSnapshot, webEngine: string | null): string {
  const file: Record<string, unknown> = { format: "quilvex-project", version: 1, flavor: snapshot.flavor };
  if (snapshot.flavor === "javascript" && webEngine !== null && WEB_ENGINES.includes(webEngine)) file.engine = webEngine;
  file.pattern = snapshot.pattern;
  file.flags = snapshot.flags;
  if (snapshot.replacement !== undefined) file.replacement = snapshot.replacement;
  if (snapshot.replacementEscapes) file.replacementEscapes = true;
  file.text = snapshot.text ?? "";
  if (snapshot.tests && hasTestStrings(snapshot.tests)) file.tests = snapshot.tests;
  if (snapshot.pipeline && snapshot.pipeline.length > 0) file.pipeline = snapshot.pipeline;
  return `${JSON.stringify(file, null, 2)}\n`;
}

export type ProjectReading = { ok: true; project: ProjectFile } | { ok: false; message: string };

const damaged = (reason: string): ProjectReading => ({ ok: false, message: `This Quilvex project is damaged: ${reason}.` });

/** Reads a project file's text; the checks run in a fixed order and the first failure is the answer. */
export function readProject(text: string, flavors: FlavorFacts): ProjectReading {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return { ok: false, message: "This isn’t a Quilvex project: it isn’t JSON." };
  }
  if (typeof value !== "object" || value === null || Array.isArray(value)) {
    return { ok: false, message: "This isn’t a Quilvex project." };
  }
  const p = value as Record<string, unknown>;
  if (p.format !== "quilvex-project") return { ok: false, message: "This isn’t a Quilvex project." };
  if (typeof p.version === "number" && Number.isInteger(p.version) && p.version > 1) {
    return { ok: false, message: "This project was saved by a newer Quilvex; update to open it." };
  }
  if (p.version !== 1) return damaged("its version isn’t one Quilvex has written");
  if (!flavors.isFlavorId(p.flavor)) return damaged(`its flavor (${JSON.stringify(p.flavor) ?? "undefined"}) isn’t one Quilvex knows`);
  const flavor = p.flavor as string;
  if (!isText(p.pattern, PATTERN_LIMIT)) return damaged("it has no pattern, or one too long");
  if (!isText(p.flags, FLAGS_LIMIT)) return damaged("its flags are missing");
  const unknown = [...new Set(p.flags)].filter((letter) => !flavors.hasFlag(flavor, letter));
  if (unknown.length > 0) return damaged(`${flavors.label(flavor)} has no flag ${unknown.join(", ")}`);
  const workspace: ProjectFile["workspace"] = { flavor, pattern: p.pattern, flags: p.flags, text: "" };
  if (p.replacement !== undefined) {
    if (!isText(p.replacement, PATTERN_LIMIT)) return damaged("its replacement isn’t text, or is too long");
    workspace.replacement = p.replacement;
  }
  if (p.replacementEscapes !== undefined) {
    if (typeof p.replacementEscapes !== "boolean") return damaged("its escapes setting isn’t true or false");
    if (p.replacementEscapes) workspace.replacementEscapes = true;
  }
  if (p.text !== undefined) {
    if (!isText(p.text, PROJECT_TEXT_LIMIT)) return damaged("its text isn’t text, or is too large to open");
    workspace.text = p.text;
  }
  if (p.tests !== undefined) {
    const tests = readTests(p.tests);
    if (!tests) return damaged("its test cases aren’t lists of text");
    workspace.tests = tests;
  }
  if (p.pipeline !== undefined) {
    const pipeline = readPipeline(p.pipeline, true);
    if (!pipeline) return damaged("its pipeline steps aren’t steps Quilvex reads");
    workspace.pipeline = pipeline;
  }
  const engine = typeof p.engine === "string" && WEB_ENGINES.includes(p.engine) ? p.engine : null;
  return { ok: true, project: { workspace, engine } };
}

/** Everything but the documents that makes a project edited, as one comparable value. */
export function fingerprint(state: SessionState, flags: string): string {
  return JSON.stringify([state.flavor, flags, state.replace, state.replacementEscapes, state.tests, state.pipeline]);
}

/** The baseline of the documents as they are now. */
export function baselineOf(docs: Documents, rest: string): Baseline {
  return { ...docs, rest };
}

// Documents found equal by content, so the next comparison of the same pair is
// by identity.
const knownEqual = new WeakMap<Text, Text>();

function sameDocument(saved: Text, current: Text): boolean {
  if (saved === current || knownEqual.get(current) === saved) return true;
  if (saved.length !== current.length || !saved.eq(current)) return false;
  knownEqual.set(current, saved);
  return true;
}

/** Whether the live workspace differs from its project as saved. */
export function projectIsEdited(state: SessionState, flags: string): boolean {
  const { project } = state;
  if (!project) return false;
  const baseline = project.baseline;
  if (!baseline) return true;
  if (!sameDocument(baseline.pattern, state.docs.pattern)) return true;
  if (state.replace && !sameDocument(baseline.replacement, state.docs.replacement)) return true;
  if (!sameDocument(baseline.text, state.docs.text)) return true;
  return baseline.rest !== fingerprint(state, flags);
}

/** The window title and the `doc-title` element's text. */
export function titles(state: SessionState, flags: string): { document: string; element: string | null } {
  const name = state.project?.name ?? "Quilvex";
  const edited = projectIsEdited(state, flags);
  return {
    document: edited ? `${name} — Edited` : name,
    element: name === "Quilvex" ? null : edited ? `${name} · Edited` : name,
  };
}

/** Lower-case hexadecimal SHA-256 of the text's UTF-8 bytes. */
export async function sha256Hex(text: string): Promise<string> {
  const digest = await crypto.subtle.digest("SHA-256", new TextEncoder().encode(text));
  return Array.from(new Uint8Array(digest), (byte) => byte.toString(16).padStart(2, "0")).join("");
}
