// The javascript flavor's replacement tokens against the engine itself: for
// generated templates, expanding the tokens must give exactly what node's
// String.prototype.replace inserts, so every `$` the tokens call a group, a
// literal or a missing name is read that way by V8.
import { describe, expect, it } from "vitest";
import { testCore } from "../core/test-core";
import { expandJavaScriptReplacement } from "../run/javascript-run";
import type { GroupEntry } from "./pattern";
import { type ReplacementToken, readReplacement } from "./replacement";
import { mulberry32 } from "../testing/javascript-patterns";


/** What the tokens insert for `match` of `text`, read as the javascript run reads them. */
function expand(tokens: readonly ReplacementToken[], match: RegExpExecArray, text: string): string {
  let out = "";
  for (const token of tokens) {
    switch (token.kind) {
      case "text":
      case "escape":
      case "literal-ref":
        out += token.value ?? "";
        break;
      case "dollar":
        out += "$";
        break;
      case "match":
        out += match[0];
        break;
      case "before":
        out += text.slice(0, match.index);
        break;
      case "after":
        out += text.slice(match.index + match[0].length);
        break;
      case "group":
        out += match[token.group?.number ?? -1] ?? "";
        break;
      case "missing-name":
        break;
      default:
        throw new Error(`the javascript reader made a ${token.kind} token`);
    }
  }
  return out;
}

const PATTERNS: { source: string; groups: GroupEntry[] }[] = [
  { source: "b", groups: [] },
  { source: "(b)(c)?", groups: [{ number: 1 }, { number: 2 }] },
  { source: "(?<n>b)(c)", groups: [{ number: 1, name: "n" }, { number: 2 }] },
  {
    source: "(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)",
    groups: Array.from({ length: 11 }, (_, k) => ({ number: k + 1 })),
  },
];
const PIECES = ["$", "$", "$", "1", "0", "2", "<", ">", "n", "m", "&", "`", "'", "x", "\\", "1"];
const TEXT = "abcdefghijklmz";
// Where an escape meets a reference: a `$<name>` closes only before the next escape.
const HAND_PICKED_WITH_ESCAPES = ["$<n\\n>", "$<n\\x3e", "$<\\q>$1", "$1\\x30", "\\x24<n>", "$\\x3cn>", "$<n>\\t$<n\\t"];

describe("javascript replacement tokens against String.prototype.replace", () => {
  it("agree on every generated template", async () => {
    const core = await testCore();
    const random = mulberry32(20261213);
    let checked = 0;
    for (const { source, groups } of PATTERNS) {
      const regex = new RegExp(source);
      const match = regex.exec(TEXT);
      if (match === null) throw new Error(`${source} must match`);
      // The groups the core reads from the pattern are the ones the table says.
      const summary = core.value("patternSummary", { flavor: "javascript", pattern: source, flags: "" });
      expect(summary.groups).toEqual(groups);
      for (let n = 0; n < 1500; n++) {
        let template = "";
        const length = 1 + Math.floor(random() * 6);
        for (let k = 0; k < length; k++) template += PIECES[Math.floor(random() * PIECES.length)];
        const tokens = readReplacement(core, "javascript", template, false, { groups });
        const expected = TEXT.replace(regex, template);
        const ours = TEXT.slice(0, match.index) + expand(tokens, match, TEXT) + TEXT.slice(match.index + match[0].length);
        expect(ours, `${source} with “${template}”`).toBe(expected);
        checked++;
      }
    }
    expect(checked).toBe(PATTERNS.length * 1500);
  });

  // With the escapes switch the page's own javascript run is the reference:
  // an escape is its character and never part of a `$` reference.
  it("agree with the javascript run's expansion when escapes are on", async () => {
    const core = await testCore();
    const random = mulberry32(13122026);
    const pieces = [...PIECES, "\\n", "\\x24", "\\\\", "\\u{3e}", "\\x3c", "\\q"];
    for (const { source, groups } of PATTERNS) {
      const regex = new RegExp(source);
      const match = regex.exec(TEXT);
      if (match === null) throw new Error(`${source} must match`);
      const templates = [...HAND_PICKED_WITH_ESCAPES];
      for (let n = 0; n < 1500; n++) {
        let template = "";
        const length = 1 + Math.floor(random() * 6);
        for (let k = 0; k < length; k++) template += pieces[Math.floor(random() * pieces.length)];
        templates.push(template);
      }
      for (const template of templates) {
        const tokens = readReplacement(core, "javascript", template, true, { groups });
        const escapes = core.value("replacementEscapes", {
          text: template,
        });
        expect(expand(tokens, match, TEXT), `${source} with “${template}”`).toBe(
          expandJavaScriptReplacement(template, match, TEXT, escapes),
        );
      }
    }
  });

  it("reads the pattern's groups itself when given the pattern", async () => {
    const core = await testCore();
    const tokens = readReplacement(core, "javascript", "$<n>$2", false, { pattern: "(?<n>a)", flags: "" });
    expect(tokens.map((t) => t.kind)).toEqual(["group", "literal-ref"]);
    expect(tokens[1]).toMatchObject({ value: "$2", reason: "no-group", start: 4, end: 6 });
  });
});
