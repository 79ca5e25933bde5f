// The `javascript` flavor's run: the web engine's own RegExp, driven the way a
// replace-all and a match list need it, with the same caps every engine obeys.
//
// JavaScriptCore (the engine of the desktop web view) abandons a search after heavy
// backtracking and reports "no match" as if there were none. Nothing in the API
// tells the two apart, so searches are timed: a failure that took long, and that
// the length of the text still to search does not explain, is reported as a
// possible give-up rather than trusted.

import {
  MAX_MATCHES,
  REPLACED_TEXT_LIMIT,
  TooLongError,
  type GroupSpan,
  type MatchSpan,
  type ReplacedText,
  type RunAnswer,
  type RunRequest,
  type Span,
  type TestOutcome,
} from "./protocol";

/** An escape in a replacement template, as the analysis core lists it. */
export interface ReplacementEscape {
  /** Offsets of the escape's own text in the template, in UTF-16 code units. */
  start: number;
  end: number;
  /** The text the escape stands for. */
  value: string;
  /** What the explanation calls it ("tab", "character U+0024"). */
  name: string;
}

/** Lists the escapes of a template, in order and without overlaps. */
export type EscapeScanner = (template: string) => readonly ReplacementEscape[];

export interface JavaScriptRunOptions {
  /** The clock for `elapsed` and give-up detection, in milliseconds. */
  now?: () => number;
  /** How many matches are listed. */
  maxMatches?: number;
  /** Time the searches and report suspected give-ups (worth it only on JavaScriptCore). */
  detectGiveUp?: boolean;
  /** Required when a request asks for replacement escapes. */
  scanEscapes?: EscapeScanner;
}

/** What a run needs from the request; the text comes separately, from the worker's cache. */
export type JavaScriptRunRequest = Omit<RunRequest, "id" | "text">;

/** A failed search that took at least this long may be a give-up. */
const GIVE_UP_MS = 300;
/** The length of text timed to judge whether a long failed search was just a long scan. */
const SAMPLE_LENGTH = 64000;

/**
 * Runs the pattern of `request` over `text` and answers with its matches, the
 * replaced text and the test outcomes. A pattern the engine rejects answers
 * `ok: false` with the engine's message. Throws TooLongError when the replaced text
 * would exceed REPLACED_TEXT_LIMIT (nothing of it is built past the limit).
 */
export function runJavaScriptFlavor(
  request: JavaScriptRunRequest,
  text: string,
  options: JavaScriptRunOptions = {},
): RunAnswer {
  const { source, flags, replacement, tests } = request;
  const now = options.now ?? (() => performance.now());
  const maxMatches = options.maxMatches ?? MAX_MATCHES;
  const detectGiveUp = options.detectGiveUp ?? false;

  let regex: RegExp;
  try {
    regex = new RegExp(source, flags);
  } catch (error) {
    return { ok: false, error: messageOf(error) };
  }
  // Match indices cost time on every search, so the indexed twin is used only for
  // the matches that are listed.
  const indexed = flags.includes("d") ? regex : new RegExp(source, flags + "d");
  const names = scanGroupNames(source);

  const started = now();
  let mayHaveGivenUp = false;
  const search = (pattern: RegExp, subject: string, from: number): RegExpExecArray | null => {
    pattern.lastIndex = from;
    if (!detectGiveUp) return pattern.exec(subject);
    const before = now();
    const found = pattern.exec(subject);
    const took = now() - before;
    if (found === null && took >= GIVE_UP_MS && !looksLikeLongScan(pattern, subject, from, took, now)) {
      mayHaveGivenUp = true;
    }
    return found;
  };

  let escapes: readonly ReplacementEscape[] = [];
  if (replacement !== undefined && request.replacementEscapes) {
    if (!options.scanEscapes) throw new Error("Replacement escapes can’t be read without the analysis core.");
    escapes = options.scanEscapes(replacement);
  }
  const builder = replacement === undefined ? null : new ReplacedTextBuilder(text);

  // Read once, at the first match: how to read "$<" and "$nn" depends on the groups.
  let expand: CompiledReplacement | null = null;
  const matches: MatchSpan[] = [];
  let truncated = false;
  const record = (match: RegExpExecArray): void => {
    const listed = matches.length < maxMatches;
    if (listed) matches.push(matchSpan(match, names));
    else truncated = true;
    if (builder !== null && replacement !== undefined) {
      expand ??= compileJavaScriptReplacement(replacement, match.length - 1, match.groups !== undefined, escapes);
      builder.add(match, expand(match, text), listed);
    }
  };

  if (!flags.includes("g")) {
    const match = search(indexed, text, 0);
    if (match !== null) record(match);
  } else {
    const unicode = flags.includes("u") || flags.includes("v");
    let position = 0;
    while (position <= text.length) {
      const match = search(matches.length < maxMatches ? indexed : regex, text, position);
      if (match === null) break;
      if (matches.length >= maxMatches && builder === null) {
        truncated = true;
        break;
      }
      record(match);
      position = match.index + match[0].length;
      if (match[0].length === 0) {
        position += unicode && (text.codePointAt(position) ?? 0) > 0xffff ? 2 : 1;
      }
    }
  }
  const replaced = builder?.finish();

  let outcomes: TestOutcome[] | undefined;
  if (tests !== undefined) {
    const once = new RegExp(source, flags.replace(/g/g, ""));
    outcomes = tests.map((subject) => {
      const match = search(once, subject, 0);
      return match === null ? null : { start: match.index, end: match.index + match[0].length };
    });
  }

  return {
    ok: true,
    matches,
    truncated,
    elapsed: now() - started,
    ...(replaced !== undefined ? { replaced } : {}),
    ...(outcomes !== undefined ? { tests: outcomes } : {}),
    ...(mayHaveGivenUp ? { mayHaveGivenUp: true as const } : {}),
  };
}

function matchSpan(match: RegExpExecArray, names: readonly (string | undefined)[]): MatchSpan {
  const groups: GroupSpan[] = [];
  const indices = match.indices;
  for (let index = 1; index < match.length; index++) {
    const pair = indices?.[index];
    if (pair === undefined) continue;
    const name = names[index];
    groups.push(name === undefined ? { index, start: pair[0], end: pair[1] } : { index, name, start: pair[0], end: pair[1] });
  }
  return { start: match.index, end: match.index + match[0].length, groups };
}

/**
 * Collects the replaced text and refuses any part that would take it past
 * REPLACED_TEXT_LIMIT before that part is kept. Parts are joined in chunks as they
 * come, which keeps the many small slices short-lived; the chunks are joined once
 * at the end.
 */
class ReplacedTextBuilder {
  private static readonly CHUNK_PARTS = 4096;
  private readonly chunks: string[] = [];
  private parts: string[] = [];
  private readonly spans: Span[] = [];
  private size = 0;
  private count = 0;
  private previousEnd = 0;

  constructor(private readonly text: string) {}

  add(match: RegExpExecArray, expansion: string, listed: boolean): void {
    const between = match.index - this.previousEnd;
    if (this.size + between + expansion.length > REPLACED_TEXT_LIMIT) throw new TooLongError();
    if (between > 0) this.parts.push(this.text.slice(this.previousEnd, match.index));
    this.size += between;
    if (listed) this.spans.push({ start: this.size, end: this.size + expansion.length });
    this.parts.push(expansion);
    this.size += expansion.length;
    this.count++;
    this.previousEnd = match.index + match[0].length;
    if (this.parts.length >= ReplacedTextBuilder.CHUNK_PARTS) {
      this.chunks.push(this.parts.join(""));
      this.parts = [];
    }
  }

  finish(): ReplacedText {
    if (this.size + (this.text.length - this.previousEnd) > REPLACED_TEXT_LIMIT) throw new TooLongError();
    this.parts.push(this.text.slice(this.previousEnd));
    this.chunks.push(this.parts.join(""));
    return { text: this.chunks.join(""), spans: this.spans, count: this.count };
  }
}

/**
 * Decides whether a search that found nothing after `failedMs` was merely scanning a
 * long text (true) rather than giving up (false). The pattern is timed on the
 * SAMPLE_LENGTH characters after `from`; a failure within three times the rate that
 * sample shows, plus GIVE_UP_MS of slack, counts as a long scan. Texts too short to
 * sample fairly are never a long scan.
 */
export function looksLikeLongScan(
  pattern: RegExp,
  text: string,
  from: number,
  failedMs: number,
  now: () => number = () => performance.now(),
): boolean {
  const remaining = text.length - from;
  if (remaining <= 2 * SAMPLE_LENGTH) return false;
  const sampler = new RegExp(pattern.source, pattern.flags.replace(/[gy]/g, ""));
  const sample = text.slice(from, from + SAMPLE_LENGTH);
  const before = now();
  sampler.exec(sample);
  const sampleMs = now() - before;
  if (sampleMs >= GIVE_UP_MS) return false;
  return failedMs <= ((sampleMs * remaining) / SAMPLE_LENGTH) * 3 + GIVE_UP_MS;
}

/**
 * The names of a pattern's capturing groups, indexed by group number: undefined for
 * group 0 and for unnamed groups. The array's length is one more than the number of
 * groups found.
 */
export function scanGroupNames(source: string): (string | undefined)[] {
  const names: (string | undefined)[] = [undefined];
  let inClass = false;
  for (let i = 0; i < source.length; i++) {
    const c = source[i];
    if (c === "\\") {
      i++;
    } else if (inClass) {
      if (c === "]") inClass = false;
    } else if (c === "[") {
      inClass = true;
    } else if (c === "(") {
      if (source[i + 1] !== "?") {
        names.push(undefined);
      } else if (source[i + 2] === "<" && !"=!>".includes(source[i + 3] ?? "=")) {
        // A name ends at ">"; looking further than 200 characters would only find the
        // ">" of something else in a pattern the engine rejects anyway.
        const close = source.indexOf(">", i + 3);
        if (close >= 0 && close <= i + 3 + 200) names.push(source.slice(i + 3, close));
      }
    }
  }
  return names;
}

/**
 * Expands a replacement template for one match by ECMAScript's GetSubstitution rules
 * ($$, $&, $`, $', $n, $nn, $<name>), with `text` the whole searched text. `escapes`
 * are the template's escapes (when the request asks for them): each is replaced by
 * its value and is never read as part of a "$" reference, so an escaped "$" is
 * always a literal "$".
 */
export function expandJavaScriptReplacement(
  template: string,
  match: RegExpExecArray,
  text: string,
  escapes: readonly ReplacementEscape[] = [],
): string {
  return compileJavaScriptReplacement(template, match.length - 1, match.groups !== undefined, escapes)(match, text);
}

/** A template read for one pattern, ready to expand for each of its matches. */
export type CompiledReplacement = (match: RegExpExecArray, text: string) => string;

/** A reference of a template; the template's literal text stays as plain strings. */
type Reference =
  | { kind: "match" | "before" | "after" }
  | { kind: "group"; index: number }
  | { kind: "named"; name: string };

/**
 * Reads a template once for a pattern with `groupCount` groups (`named` when any
 * has a name), so that a run over many matches does not read it again for each.
 * Expanding the result for a match gives what expandJavaScriptReplacement gives.
 */
export function compileJavaScriptReplacement(
  template: string,
  groupCount: number,
  named: boolean,
  escapes: readonly ReplacementEscape[] = [],
): CompiledReplacement {
  const pieces: (string | Reference)[] = [];
  let literal = ""; // literal text (escapes decoded) not yet put into `pieces`
  let plainFrom = 0; // where the template's pending plain characters begin
  let position = 0;
  let next = 0; // the next escape not yet passed
  for (;;) {
    while (next < escapes.length && escapes[next].start < position) next++;
    const escape = next < escapes.length ? escapes[next] : undefined;
    const dollar = template.indexOf("$", position);
    if (escape !== undefined && (dollar < 0 || escape.start < dollar)) {
      literal += template.slice(plainFrom, escape.start) + escape.value;
      position = plainFrom = escape.end;
      next++;
      continue;
    }
    if (dollar < 0) break;
    // A reference must end before the next escape begins.
    const read = readReference(template, dollar, escape?.start ?? template.length, groupCount, named);
    if (read === null) {
      position = dollar + 1;
    } else {
      literal += template.slice(plainFrom, dollar);
      if (typeof read.reference === "string") {
        literal += read.reference;
      } else {
        if (literal !== "") pieces.push(literal);
        literal = "";
        pieces.push(read.reference);
      }
      position = plainFrom = dollar + read.length;
    }
  }
  literal += template.slice(plainFrom);
  if (literal !== "") pieces.push(literal);

  if (pieces.length === 0) return () => "";
  if (pieces.length === 1 && typeof pieces[0] === "string") {
    const constant = pieces[0];
    return () => constant;
  }
  return (match, text) => {
    let out = "";
    for (const piece of pieces) out += typeof piece === "string" ? piece : referenced(piece, match, text);
    return out;
  };
}

function referenced(reference: Reference, match: RegExpExecArray, text: string): string {
  switch (reference.kind) {
    case "match":
      return match[0];
    case "before":
      return text.slice(0, match.index);
    case "after":
      return text.slice(match.index + match[0].length);
    case "group":
      return match[reference.index] ?? "";
    case "named":
      return match.groups?.[reference.name] ?? "";
  }
}

/** Reads the "$" reference at `at`, within template[..limit); null when the "$" is literal. */
function readReference(
  template: string,
  at: number,
  limit: number,
  groupCount: number,
  named: boolean,
): { reference: Reference | string; length: number } | null {
  if (at + 1 >= limit) return null;
  const c = template[at + 1];
  switch (c) {
    case "$":
      return { reference: "$", length: 2 };
    case "&":
      return { reference: { kind: "match" }, length: 2 };
    case "`":
      return { reference: { kind: "before" }, length: 2 };
    case "'":
      return { reference: { kind: "after" }, length: 2 };
    case "<": {
      if (!named) return null;
      const close = template.indexOf(">", at + 2);
      if (close < 0 || close >= limit) return null;
      return { reference: { kind: "named", name: template.slice(at + 2, close) }, length: close + 1 - at };
    }
  }
  if (isDigit(c)) {
    if (at + 2 < limit && isDigit(template[at + 2])) {
      const two = Number(template.slice(at + 1, at + 3));
      if (two >= 1 && two <= groupCount) return { reference: { kind: "group", index: two }, length: 3 };
    }
    const one = Number(c);
    if (one >= 1 && one <= groupCount) return { reference: { kind: "group", index: one }, length: 2 };
  }
  return null;
}

function isDigit(c: string | undefined): boolean {
  return c !== undefined && c >= "0" && c <= "9";
}

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}
