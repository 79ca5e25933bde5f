// The replacement explained, one row per token of the flavor's reader: what
// each inserts, and why a reference the flavor refuses inserts nothing or
// itself. The tokens come from the core; the wording is here because it
// needs Unicode's categories, which the page's own regex has.
import type { ExplainBadge, ExplainItem } from "../../analysis/explain";
import type { GroupEntry } from "../../analysis/pattern";
import { type ReplacementToken, readReplacement } from "../../analysis/replacement";
import type { Core } from "../../core/core";

const WORDS = ["zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten"];
const count = (n: number) => (n <= 10 ? WORDS[n] : String(n));
const quote = (text: string) => `“${text}”`;

// Readers that name the character an escape stands for beside it.
const NAMING_FLAVORS = new Set([
  "javascript",
  "cpp-ecmascript",
  "cpp-basic",
  "cpp-extended",
  "cpp-awk",
  "cpp-grep",
  "cpp-egrep",
  "pcre2",
  "python",
  "go",
  "rust",
]);

const PRINTABLE = /^[\p{L}\p{M}\p{N}\p{P}\p{S}]$/u;

/** "Insert a space", "Insert three spaces", or the text in quotes. */
export function textLabel(text: string): string {
  if (text !== "" && /^\s+$/u.test(text)) {
    const n = [...text].length;
    return n === 1 ? "Insert a space" : `Insert ${count(n)} spaces`;
  }
  return `Insert ${quote(text)} literally`;
}

function groupPhrase(group: GroupEntry): string {
  return group.name !== undefined ? `group ${quote(group.name)} (group ${group.number})` : `group ${group.number}`;
}

function escapeLabel(token: ReplacementToken, flavor: string): string {
  const c = token.value ?? "";
  const name = token.name ?? "";
  if (flavor === "vim" && name === "line break") return "Break the line here";
  if (flavor === "vim" && name === "NUL character") return "Insert a NUL character (\\n in a :s replacement; \\r breaks the line)";
  if (!PRINTABLE.test(c)) return `Insert a ${name}`;
  return NAMING_FLAVORS.has(flavor) ? `Insert ${quote(c)} (${name})` : `Insert ${quote(c)}`;
}

const PCRE2_CASE: Record<string, string> = {
  upper: "Upper-case what is inserted from here on, until \\E",
  lower: "Lower-case what is inserted from here on, until \\E",
  upperNext: "Upper-case the next inserted letter",
  lowerNext: "Lower-case the next inserted letter",
  end: "Stop changing case",
  fold: "Fold the case of what is inserted from here on, until \\E",
  quote: "Put a backslash before every character from here on that isn’t a letter, digit or _, until \\E",
};

const VIM_CASE: Record<string, string> = {
  u: "Upper-case the next inserted letter",
  U: "Upper-case what is inserted from here on, until \\e",
  l: "Lower-case the next inserted letter",
  L: "Lower-case what is inserted from here on, until \\e",
  e: "Stop changing case",
  E: "Stop changing case",
};

function caseLabel(token: ReplacementToken, flavor: string): string {
  if (token.which !== undefined) return VIM_CASE[token.which] ?? "Stop changing case";
  const mode = token.mode ?? "end";
  if (flavor === "perl" && mode === "end") return "Stop changing case (or quoting)";
  return PCRE2_CASE[mode];
}

function groupLabel(token: ReplacementToken, flavor: string, written: string): string {
  const group = token.group!;
  if (flavor === "lua") return `Insert what capture ${group.number} captured (for a position capture, the position)`;
  if (flavor === "perl" && token.others && token.others.length > 0 && group.name !== undefined) {
    return `Insert the text captured by the first group named ${quote(group.name)} that took part in the match`;
  }
  const label = `Insert the text captured by ${groupPhrase(group)}`;
  if (flavor === "perl" && written.startsWith("\\")) return `${label} (\\1 is $1 in s///; better written as $1)`;
  return label;
}

function groupGlyph(token: ReplacementToken, flavor: string, written: string): string {
  if (flavor === "javascript" && token.byName) return "$<>";
  if (flavor === "ruby" && written.startsWith("\\k")) return "\\k<>";
  if (flavor === "perl" && written.startsWith("$+{")) return "$+{}";
  if (flavor === "perl" && written.startsWith("${")) return "${}";
  return written;
}

function conditionalLabel(token: ReplacementToken): string {
  const phrase = groupPhrase(token.group!);
  const part = (text: string | undefined) => (text ? quote(text) : "nothing");
  if (token.set === undefined) {
    return `Insert the text captured by ${phrase}, or ${part(token.unset)} if it didn’t take part in the match`;
  }
  return `If ${phrase} took part in the match insert ${part(token.set)}, otherwise ${part(token.unset)}`;
}

function missingLabel(ref: string, flavor: string): string {
  switch (flavor) {
    case "go":
    case "rust": {
      const split = /^(\d+)(.+)$/su.exec(ref);
      const hint = split ? `; write \${${split[1]}}${split[2]} for group ${split[1]} followed by ${quote(split[2])}` : "";
      return `There is no group ${quote(ref)}, so this inserts nothing${hint}`;
    }
    case "re2":
      return `There is no group ${ref}: RE2 refuses this replacement`;
    case "dotnet":
      return `There is no such group, so .NET inserts ${quote(ref)} as it is`;
    case "posix-ere":
    case "posix-bre":
      return `There is no group ${ref}: sed refuses this, and here it inserts nothing`;
    case "perl":
      if (!/^\d+$/.test(ref)) return `There is no group named ${quote(ref)}, so this inserts nothing`;
      return `There is no group ${ref}, so this inserts nothing`;
    default:
      return `There is no group ${ref}, so this inserts nothing`;
  }
}

function invalidLabel(token: ReplacementToken, flavor: string): string {
  const message = token.message ?? token.text ?? "";
  switch (flavor) {
    case "emacs":
      return `${message}: only \\&, \\1 to \\9 and \\\\ take a backslash`;
    case "re2":
      return "RE2 reads only \\0 to \\9 and \\\\ after a backslash: it refuses this replacement (turn on \\n for \\n and the like)";
    case "lua":
      return /^\d$/.test(token.ref ?? "")
        ? `There is no capture ${token.ref}: Lua refuses this (invalid capture index)`
        : "Lua refuses a % here: only %0 to %9 and %% (write %% for a percent sign)";
    default:
      return message;
  }
}

interface Row {
  badge: ExplainBadge;
  label: string;
  glyph?: string;
  warn?: true;
}

const refusal = (label: string, glyph?: string): Row => ({ badge: "error", label, warn: true, ...(glyph ? { glyph } : {}) });

/** The row of one token; `written` is its text in the template. */
function tokenRow(token: ReplacementToken, written: string, flavor: string, groups: readonly GroupEntry[]): Row {
  switch (token.kind) {
    case "text":
      return { badge: "literal", label: textLabel(token.value ?? written) };
    case "escape":
      return { badge: "char", label: escapeLabel(token, flavor) };
    case "escaped":
      return { badge: "char", label: `Insert ${quote(token.value ?? "")} as it is` };
    case "dollar":
      return { badge: "char", label: "Insert a dollar sign" };
    case "percent":
      return { badge: "char", label: "Insert a percent sign" };
    case "backslash":
      return { badge: "char", label: "Insert a backslash" };
    case "match":
      if (flavor === "lua" && written === "%1") {
        return { badge: "backref", label: "Insert the whole match (the pattern has no captures, so %1 is all of it)" };
      }
      return { badge: "backref", label: "Insert the whole match" };
    case "before":
      return {
        badge: "backref",
        label: flavor === "dotnet" || flavor === "vbscript" ? "Insert the text before the match" : "Insert all text before the match",
      };
    case "after":
      return {
        badge: "backref",
        label: flavor === "dotnet" || flavor === "vbscript" ? "Insert the text after the match" : "Insert all text after the match",
      };
    case "input":
      return { badge: "backref", label: flavor === "pcre2" ? "Insert the whole text" : "Insert the whole text searched" };
    case "last":
      switch (flavor) {
        case "ruby":
          return { badge: "backref", label: "Insert what the last group that matched captured" };
        case "perl":
          return { badge: "backref", label: "Insert what the highest-numbered group that took part in the match captured" };
        case "vbscript":
          if (groups.length === 0) return { badge: "backref", label: "Insert the whole match (the last group, with none)" };
          return { badge: "backref", label: "Insert the text captured by the last group" };
        default:
          return { badge: "backref", label: "Insert the text captured by the last group" };
      }
    case "highest":
      return { badge: "backref", label: "Insert the highest-numbered group that matched" };
    case "closed":
      return { badge: "backref", label: "Insert what the group that closed last captured" };
    case "mark":
      return { badge: "backref", glyph: "$*", label: "Insert the name of the last (*MARK) or other named verb passed" };
    case "group":
      return { badge: "backref", glyph: groupGlyph(token, flavor, written), label: groupLabel(token, flavor, written) };
    case "tilde":
      return { badge: "backref", label: "Insert the previous replacement (in a fresh Vim there is none, so nothing)" };
    case "case":
      return { badge: "char", label: caseLabel(token, flavor) };
    case "conditional":
      return { badge: "backref", glyph: "${:}", label: conditionalLabel(token) };
    case "missing-name":
      if (flavor === "ruby") return refusal(`There is no group named ${quote(token.name ?? "")}: Ruby raises an IndexError`, "\\k<>");
      return refusal(`There is no group named ${quote(token.name ?? "")}, so this inserts nothing`, "$<>");
    case "literal-ref":
      switch (token.reason) {
        case "unclosed":
          return refusal("No closing “>”, so “$<” is inserted literally", "$<");
        case "no-names":
          return refusal(`The pattern has no named groups, so ${quote(written)} is inserted literally`, "$<>");
        default: {
          const n = (token.value ?? written).slice(1);
          return refusal(`There is no group ${n}, so this inserts ${quote(`$${n}`)} literally`);
        }
      }
    case "unknown": {
      const ref = token.ref ?? "";
      return refusal(
        /^\d+$/.test(ref) ? `There is no group ${ref}: PCRE2 reports an error` : `There is no group named ${quote(ref)}: PCRE2 reports an error`,
      );
    }
    case "missing":
      return refusal(missingLabel(token.ref ?? "", flavor));
    case "numbered-ignored": {
      const n = token.ref ?? "";
      if (groups.some((g) => g.name !== undefined)) {
        return refusal(
          `Inserts nothing: with named groups, Ruby’s plain groups don’t capture, so \\${n} has nothing (use \\k<name>)`,
        );
      }
      return refusal(`There is no group ${n}, so this inserts nothing`);
    }
    case "query":
      return refusal("M-x replace-regexp asks you to edit the replacement here, for each match; Emacs* can’t ask");
    case "invalid":
      return refusal(invalidLabel(token, flavor));
    case "variable": {
      const name = (token.name ?? written).replace(/^\$\s+/u, "$");
      return refusal(
        `Perl’s variable ${name}, filled in here: its value has nothing to do with the match (write \\$ for a dollar sign, \\@ for an at sign)`,
      );
    }
    case "expression":
      return refusal("A Vim script expression: Quilvex doesn’t run Vim script, so this inserts nothing", "\\=");
  }
}

/**
 * The rows of `tokens` read from `template` by `flavor`'s reader (a Pomsky
 * flavor's target), one per token in order, each over the token's span.
 */
export function replacementRows(template: string, tokens: readonly ReplacementToken[], groups: readonly GroupEntry[], flavor: string): ExplainItem[] {
  return tokens.map((token) => {
    const written = template.slice(token.start, token.end);
    const row = tokenRow(token, written, flavor, groups);
    const item: ExplainItem = { start: token.start, end: token.end, badge: row.badge, label: row.label, children: [] };
    const glyph = row.glyph ?? written;
    if (glyph !== "") item.glyph = glyph;
    if (row.warn) item.warn = true;
    return item;
  });
}

/**
 * The replacement `template` explained for `flavor` (a run flavor), with the
 * pattern's `groups` and the escapes switch.
 */
export function explainReplacement(core: Core, template: string, groups: readonly GroupEntry[], escapes: boolean, flavor: string): ExplainItem[] {
  if (template === "") {
    return [{ start: 0, end: 0, badge: "literal", glyph: "∅", label: "Insert nothing: each match is deleted", children: [] }];
  }
  if (flavor === "swift") {
    const text = escapes ? core.value("decodeReplacementEscapes", { text: template }) : template;
    return [
      {
        start: 0,
        end: template.length,
        badge: "literal",
        label: `${textLabel(text)}: Swift reads nothing in it (no groups, nor the match)`,
        children: [],
      },
    ];
  }
  const tokens = readReplacement(core, flavor, template, escapes, { groups });
  return replacementRows(template, tokens, groups, flavor);
}
