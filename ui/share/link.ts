// Share links: the workspace packed into the fragment of a web address,
// `{base}#v1.{payload}`, where the payload is the URL-safe Base64 of the raw
// DEFLATE of the UTF-8 JSON of an object with short keys. Nothing is
// uploaded: the whole workspace travels in the link.
//
// Reading trusts nothing. The length is checked before decoding, the
// inflated size while inflating, and every field as a stored workspace's;
// a link that fails any check is refused whole.
import {
  FLAGS_LIMIT,
  hasTestStrings,
  isText,
  PATTERN_LIMIT,
  readPipeline,
  readTests,
  TEXT_LIMIT,
} from "../model/documents";
import type { WorkspaceSnapshot } from "../model/project";
import { base64UrlDecode, base64UrlEncode, deflateRaw, inflateRaw } from "./codec";

export const LINK_PREFIX = "v1.";
/** The longest fragment read, in characters. */
export const FRAGMENT_LIMIT = 2_000_000;
/** The most bytes a link's JSON may inflate to. */
export const INFLATED_LIMIT = 4_000_000;
export const NOT_A_LINK = "That isn’t a Quilvex link.";
export const WEB_ENGINES: readonly string[] = ["V8", "JavaScriptCore", "SpiderMonkey"];

declare const QUILVEX_SHARE_BASE: string | undefined;

/** Where the desktop app's links point when the build names no web page of its own. */
export const LOCAL_PAGE = "http://127.0.0.1:7733/";

/**
 * The address links are made on: the page's own in a browser; in the desktop
 * app the web page the build names (QUILVEX_SHARE_BASE), or the local one.
 */
export function shareBase(inDesktop: boolean, pageAddress: string): string {
  if (!inDesktop) return pageAddress.replace(/#.*$/s, "");
  const built = typeof QUILVEX_SHARE_BASE === "string" ? QUILVEX_SHARE_BASE : "";
  return built !== "" ? built : LOCAL_PAGE;
}

/** A workspace read from a link, and the web engine it was made with. */
export interface SharedWorkspace {
  workspace: WorkspaceSnapshot;
  engine: string | null;
}

/** The link's JSON object: its keys in their fixed order, each only when it is due. */
export function linkObject(snapshot: WorkspaceSnapshot, webEngine: string | null): Record<string, unknown> {
  const object: Record<string, unknown> = { p: snapshot.pattern, f: snapshot.flags };
  if (snapshot.flavor !== "javascript") object.l = snapshot.flavor;
  else if (webEngine !== null && WEB_ENGINES.includes(webEngine)) object.j = webEngine;
  if (snapshot.replacement !== undefined) {
    object.r = snapshot.replacement;
    if (snapshot.replacementEscapes) object.e = 1;
  }
  if (snapshot.text !== undefined) object.t = snapshot.text;
  const tests = snapshot.tests;
  if (tests && hasTestStrings(tests)) {
    object.m = tests.match;
    object.n = tests.noMatch;
    if (tests.details?.some((detail) => detail !== null)) object.d = tests.details;
  }
  if (snapshot.pipeline && snapshot.pipeline.length > 0) object.s = snapshot.pipeline;
  return object;
}

/**
 * The link of a snapshot: the text goes in when the snapshot has one, the
 * tests when it has them (the share dialog leaves out what was not chosen).
 */
export async function encodeShareLink(snapshot: WorkspaceSnapshot, webEngine: string | null, base: string): Promise<string> {
  // JSON.stringify writes a lone surrogate as an escape, so the UTF-8 below loses nothing.
  const json = JSON.stringify(linkObject(snapshot, webEngine));
  const payload = base64UrlEncode(await deflateRaw(new TextEncoder().encode(json)));
  return `${base}#${LINK_PREFIX}${payload}`;
}

/** The part of pasted text that is the fragment: from its first "#", else all of it. */
export function fragmentOf(input: string): string {
  const at = input.indexOf("#");
  return at < 0 ? input : input.slice(at);
}

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

/** Checks a link's object; null when any field fails. */
export function readLinkObject(value: unknown, isFlavorId: (value: unknown) => boolean): SharedWorkspace | null {
  if (!isRecord(value)) return null;
  const { p, f, l, j, r, e, t, m, n, d, s } = value;
  if (!isText(p, PATTERN_LIMIT) || !isText(f, FLAGS_LIMIT)) return null;
  if (l !== undefined && !isFlavorId(l)) return null;
  const workspace: WorkspaceSnapshot = { flavor: (l as string | undefined) ?? "javascript", pattern: p, flags: f };
  if (j !== undefined && typeof j !== "string") return null;
  if (r !== undefined) {
    if (!isText(r, PATTERN_LIMIT)) return null;
    workspace.replacement = r;
  }
  if (e !== undefined) {
    if (e !== 1) return null;
    if (r !== undefined) workspace.replacementEscapes = true;
  }
  if (t !== undefined) {
    if (!isText(t, TEXT_LIMIT)) return null;
    workspace.text = t;
  }
  if (m !== undefined || n !== undefined || d !== undefined) {
    if (m === undefined || n === undefined || (d !== undefined && !Array.isArray(d))) return null;
    const tests = readTests({ match: m, noMatch: n, details: d });
    if (!tests) return null;
    if (hasTestStrings(tests)) workspace.tests = tests;
  }
  if (s !== undefined) {
    const steps = readPipeline(s, true);
    if (!steps) return null;
    if (steps.length > 0) workspace.pipeline = steps;
  }
  const engine = workspace.flavor === "javascript" && typeof j === "string" && WEB_ENGINES.includes(j) ? j : null;
  return { workspace, engine };
}

/**
 * Reads a link's fragment (with or without its "#"): the workspace, or null
 * for anything that isn't a whole, sound link.
 */
export async function decodeShareLink(fragment: string, isFlavorId: (value: unknown) => boolean): Promise<SharedWorkspace | null> {
  const text = fragment.startsWith("#") ? fragment.slice(1) : fragment;
  if (text.length > FRAGMENT_LIMIT || !text.startsWith(LINK_PREFIX)) return null;
  const deflated = base64UrlDecode(text.slice(LINK_PREFIX.length));
  if (deflated === null || deflated.length === 0) return null;
  const inflated = await inflateRaw(deflated, INFLATED_LIMIT);
  if (inflated === null) return null;
  let value: unknown;
  try {
    value = JSON.parse(new TextDecoder("utf-8", { fatal: true }).decode(inflated));
  } catch {
    return null;
  }
  return readLinkObject(value, isFlavorId);
}
