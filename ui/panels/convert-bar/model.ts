// What the convert bar says and offers, worked out from plain values: the
// offer after a flavor switch, the lines it shows, and how two engines'
// answers compare. The conversion itself is the core's.
import type { Conversion, ConversionInput, PastedPattern } from "../../analysis/convert";
import type { FlavorId } from "../../catalogue";
import type { FlavorSwitch } from "../../model/settings";
import type { ConvertBar, ConvertCheck, ConvertExample, PastedChoice, ShownConversion } from "../../model/state";
import type { Span, TestOutcome } from "../../run/protocol";

export const POMSKY_TARGET_NOTICE =
  "Pomsky is a language of its own, so the pattern isn’t converted to it: write it in Pomsky, or switch back.";
export const SAME_MATCHES = "Same matches in both engines";
export const LOOKING_FOR_EXAMPLE = "Looking for an example…";
export const NO_EXAMPLE = "No example found among the strings tried, so it may be a corner case.";

export interface OfferEnv {
  label(id: FlavorId): string;
  runFlavor(id: FlavorId): FlavorId;
  isPomsky(id: FlavorId): boolean;
  convert(input: ConversionInput, from: FlavorId, to: FlavorId): Conversion | null;
}

export interface OfferInput {
  /** The flavor the pattern is written in, and the one just chosen. */
  from: FlavorId;
  to: FlavorId;
  pattern: string;
  /** The source's flags, as they run in `from`. */
  flags: string;
  /** Present when Replace is on. */
  replacement?: string;
  replacementEscapes: boolean;
  /** For a Pomsky source: the regex it compiles to for its target, when the compiler has answered. */
  pomskyRegex: string | null;
}

/** The bar after a switch from `from` to `to`, or null when there is nothing to show. */
export function offerAfterSwitch(input: OfferInput, env: OfferEnv, seq: number): ConvertBar | null {
  const { from, to } = input;
  if (input.pattern === "" || from === to) return null;
  const fromPomsky = env.isPomsky(from);
  if (env.isPomsky(to)) {
    if (fromPomsky) return null;
    return { seq, title: POMSKY_TARGET_NOTICE, conversion: null, offer: false, notes: [], example: { kind: "none" }, check: { kind: "none" } };
  }
  if (fromPomsky && input.pomskyRegex === null) return null;
  const source = {
    pattern: fromPomsky ? (input.pomskyRegex ?? "") : input.pattern,
    flags: input.flags,
    ...(input.replacement !== undefined ? { replacement: input.replacement } : {}),
  };
  const fromRun = env.runFlavor(from);
  const result = env.convert({ ...source, replacementEscapes: input.replacementEscapes }, fromRun, to);
  if (!result) return null;
  // A Pomsky source always changes: the regex replaces the Pomsky text.
  const changed = result.changed || fromPomsky;
  if (!changed && result.notes.length === 0) return null;
  const conversion: ShownConversion = {
    from,
    to,
    fromRun,
    toRun: to,
    source,
    result: { ...result, changed },
    withReplacement: input.replacement !== undefined,
  };
  return {
    seq,
    title: changed
      ? `Written for ${env.label(from)}? In ${env.label(to)} it would be:`
      : `It reads the same in ${env.label(to)}, with these differences:`,
    conversion,
    offer: changed,
    notes: result.notes,
    example: result.notes.length > 0 ? { kind: "looking" } : { kind: "none" },
    check: { kind: "checking" },
  };
}

/** The bar once `flavorSwitch` "convert" has applied the conversion. */
export function convertedBar(bar: ConvertBar, label: string): ConvertBar {
  return {
    ...bar,
    title: bar.notes.length > 0 ? `Converted to ${label}, with these differences:` : `Converted to ${label}.`,
    offer: false,
  };
}

/** Whether a switch applies the conversion at once, only shows it, or does nothing. */
export function switchAction(setting: FlavorSwitch): "convert" | "offer" | "none" {
  return setting === "keep" ? "none" : setting;
}

/** How the converted pattern is shown: as a literal for JavaScript and PCRE2, otherwise with its flags beside it. */
export function patternLine(flavor: FlavorId, pattern: string, flags: string): string {
  if (flavor === "javascript" || flavor === "pcre2") return `/${pattern}/${flags}`;
  return flags ? `${pattern}  (${flags})` : pattern;
}

/** "→ {replacement}" when the replacement was converted and changed; null otherwise. */
export function replacementLine(conversion: ShownConversion): string | null {
  const { result, source, withReplacement } = conversion;
  if (!withReplacement || result.replacement === undefined || result.replacement === source.replacement) return null;
  return `→ ${result.replacement}`;
}

/**
 * A text as a JSON string without its quotes: control characters and line
 * breaks made visible, and so are the characters that draw as nothing or as
 * a plain space (the C1 controls, Unicode's line separators and spaces).
 */
export function shown(text: string): string {
  return JSON.stringify(text)
    .slice(1, -1)
    .replace(/[\u0080-\u00a0\u1680\u2000-\u200f\u2028-\u202f\u205f\u3000\ufeff]/g, (c) => `\\u${c.charCodeAt(0).toString(16).padStart(4, "0")}`);
}

const quoted = (text: string | null) => (text === null ? "nothing" : `“${shown(text)}”`);

/** The example's sentence. */
export function exampleText(example: Extract<ConvertExample, { kind: "found" }>, source: string, target: string): string {
  return `For example, on “${shown(example.text)}”: ${source} finds ${quoted(example.here)}, ${target} ${quoted(example.there)}. `;
}

const sameSpan = (a: Span | null, b: Span | null) => (a === null || b === null ? a === b : a.start === b.start && a.end === b.end);
const spanText = (text: string, span: Span | null) => (span === null ? null : text.slice(span.start, span.end));

/**
 * The shortest probe on which the two engines' first matches differ, or null.
 * `here` and `there` are each engine's outcomes, one per probe.
 */
export function findExample(
  probes: readonly string[],
  here: readonly TestOutcome[],
  there: readonly TestOutcome[],
): Extract<ConvertExample, { kind: "found" }> | null {
  let best: number | null = null;
  for (let i = 0; i < probes.length && i < here.length && i < there.length; i++) {
    if (sameSpan(here[i] ?? null, there[i] ?? null)) continue;
    if (best === null || probes[i]!.length < probes[best]!.length) best = i;
  }
  if (best === null) return null;
  const text = probes[best]!;
  return { kind: "found", text, here: spanText(text, here[best] ?? null), there: spanText(text, there[best] ?? null), added: false };
}

export interface CheckedRun {
  matches: readonly Span[];
  tests: readonly TestOutcome[];
}

/** How the two engines' answers on the test text and the test strings compare. */
export function compareRuns(
  labels: { source: string; target: string },
  text: string,
  testStrings: readonly string[],
  here: CheckedRun,
  there: CheckedRun,
): ConvertCheck {
  const count = Math.max(here.matches.length, there.matches.length);
  for (let i = 0; i < count; i++) {
    const a = here.matches[i] ?? null;
    const b = there.matches[i] ?? null;
    if (sameSpan(a, b)) continue;
    const at = Math.min(a?.start ?? Infinity, b?.start ?? Infinity);
    const { line, column } = lineAndColumn(text, at);
    return {
      kind: "differs",
      message: `In the text at line ${line}, column ${column}: ${labels.source} finds ${quoted(spanText(text, a))}, ${labels.target} ${quoted(spanText(text, b))}.`,
    };
  }
  for (let i = 0; i < testStrings.length; i++) {
    const a = here.tests[i] ?? null;
    const b = there.tests[i] ?? null;
    if (sameSpan(a, b)) continue;
    const s = testStrings[i]!;
    return {
      kind: "differs",
      message: `On the test string “${shown(s)}”: ${labels.source} finds ${quoted(spanText(s, a))}, ${labels.target} ${quoted(spanText(s, b))}.`,
    };
  }
  return { kind: "same" };
}

function lineAndColumn(text: string, offset: number): { line: number; column: number } {
  let line = 1;
  let start = 0;
  for (let i = text.indexOf("\n"); i !== -1 && i < offset; i = text.indexOf("\n", i + 1)) {
    line++;
    start = i + 1;
  }
  return { line, column: offset - start + 1 };
}

export const USE_PASTED_TITLE = "Put the pattern from the code in the field (Ctrl+Z undoes it)";

export interface PastedEnv {
  label(id: FlavorId): string;
  /** The current flavor and its flags. */
  flavor: FlavorId;
  flags: string;
  /** The letters of `selected` that `flavor` has, in its order. */
  flagsOf(flavor: FlavorId, selected: string): string;
}

/** The bar offering the patterns found in pasted code; null when none was found. */
export function pastedBar(patterns: readonly PastedPattern[], env: PastedEnv, seq: number): ConvertBar | null {
  const first = patterns[0];
  if (first === undefined) return null;
  const keepG = env.flags.includes("g") ? "g" : "";
  const pasted: PastedChoice[] = patterns.map((p) => ({
    flavor: p.flavor,
    pattern: p.pattern,
    flags: env.flagsOf(p.flavor, p.flags + keepG),
    ...(p.name !== undefined ? { name: p.name } : {}),
  }));
  const inFlavor = first.flavor === env.flavor ? "" : `, in ${env.label(first.flavor)}`;
  const one = patterns.length === 1;
  return {
    seq,
    title: one
      ? `Pasted ${first.language} code. The pattern in it${inFlavor}:`
      : `Pasted ${first.language} code with ${patterns.length} patterns${inFlavor}. Which one?`,
    conversion: null,
    offer: one,
    notes: one ? first.ignored.map((name) => ({ message: `${name} has no flag here, so it is left out`, severity: "differs" as const })) : [],
    example: { kind: "none" },
    check: { kind: "none" },
    pasted,
  };
}

/** A pattern choice's button title: "Use this pattern", with the variable's name when it has one. */
export function choiceTitle(choice: PastedChoice): string {
  return choice.name === undefined ? "Use this pattern" : `Use this pattern (${choice.name})`;
}
