// The commented pattern against the real engines: for every flavor with free
// spacing that Quilvex runs, each pattern and its commented form run through
// `qvx run` on the same text must compile and give the same matches and
// groups. The patterns lean on what free spacing changes: spaces and # in
// and out of classes, nesting, quantifiers after groups, lookarounds.
import { execFile } from "node:child_process";
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";
import { describe, expect, it } from "vitest";
import { testCore } from "../../core/test-core";

const run = promisify(execFile);
const QVX = fileURLToPath(new URL("../../../build/bin/qvx", import.meta.url));

const TEXT = [
  "abc ABC a b c #tag # 123-456 foo  bar foo bar",
  "line1\tTab x y z xyz xxyyzz a++b aab",
  "é ü  é ü  Ünïcode abab cd ab c d",
  "  leading # hash#tags [brackets] {braces} a.b a b.",
  "line2",
  "ABC D a a xa. bby x y bb{2,}",
  "",
].join("\n");

interface Case {
  pattern: string;
  flags?: string;
}

/** Runs in every flavor here, Rust's regex crate included. */
const COMMON: Case[] = [
  { pattern: "a b" },
  { pattern: "[ #]+" },
  { pattern: "#\\w+" },
  { pattern: "(\\d+)-(\\d+)" },
  { pattern: "(?:ab|c d)+" },
  { pattern: "((a)|(b))+ c" },
  { pattern: "\\d{2,3}" },
  { pattern: "[^ \t#]+" },
  { pattern: "x?y*z+" },
  { pattern: "(?i)abc d" },
  { pattern: "^line\\d$", flags: "m" },
  { pattern: "[a-c ]{2}" },
  { pattern: "(a|b|)c" },
  { pattern: "\\bfoo\\b\\s+bar" },
  { pattern: "[#-&]" },
  { pattern: ".\\s." },
  { pattern: "(?:(?:(?:a)b)c)" },
  { pattern: "[ ]?[a-z]+[ ]?" },
  { pattern: "é ü  " },
  { pattern: "a\tb|\tT" },
  { pattern: "a\\ b" },
  { pattern: "(?x) a b # two letters" },
  { pattern: "a b  c # a comment\n | x y", flags: "x" },
  { pattern: "(?i: a b)" },
  { pattern: "(x)(y)?(z)*" },
  { pattern: "[\\[\\] ]+" },
  { pattern: "a{2}|b{1,}|c{0,1}" },
  { pattern: "( (a) | (b) )" },
];

const LOOKAROUNDS: Case[] = [
  { pattern: "(?<=a )b" },
  { pattern: "(?=\\d{3})\\d" },
  { pattern: "(?!#)\\S+ " },
  { pattern: "(?<! )x" },
  { pattern: "\\w+(?= #)" },
];

const BACKREFS: Case[] = [{ pattern: "(\\w) \\1" }, { pattern: "(ab)\\1" }];
const NAMED: Case[] = [{ pattern: "(?<w>\\w) \\k<w>" }];
const POSSESSIVE: Case[] = [{ pattern: "a++b" }, { pattern: "(?>a b|a)" }, { pattern: "[ab ]*+c" }];
const QUOTED: Case[] = [{ pattern: "x\\Qa. b\\E+y" }, { pattern: "\\Q#tag\\E" }, { pattern: "\\Q [brackets] \\E" }];
/** A switch that turns free spacing off, inside a pattern that has it on. */
const SWITCHED_OFF: Case[] = [
  { pattern: "foo (?-x: bar)", flags: "x" },
  { pattern: "(?-x:a b) | x y", flags: "x" },
];

/** Comments between an atom and its quantifier, which Perl and PCRE2 skip. */
const INLINE_COMMENTS: Case[] = [{ pattern: "a(?#b c)+ (?#d e)b" }, { pattern: "[ #](?# x )*" }];

const FLAVORS: Record<string, Case[]> = {
  pcre2: [...COMMON, ...LOOKAROUNDS, ...BACKREFS, ...NAMED, ...POSSESSIVE, ...QUOTED, ...SWITCHED_OFF, ...INLINE_COMMENTS],
  python: [...COMMON, ...LOOKAROUNDS, ...BACKREFS, { pattern: "(?P<w>\\w) (?P=w)" }, ...POSSESSIVE, ...SWITCHED_OFF],
  java: [...COMMON, ...LOOKAROUNDS, ...BACKREFS, ...NAMED, ...POSSESSIVE, ...QUOTED, ...SWITCHED_OFF],
  dotnet: [...COMMON, ...LOOKAROUNDS, ...BACKREFS, ...NAMED, { pattern: "(?>a b|a)" }, ...SWITCHED_OFF],
  perl: [
    ...COMMON,
    ...LOOKAROUNDS,
    ...BACKREFS,
    ...NAMED,
    ...POSSESSIVE,
    ...SWITCHED_OFF,
    ...INLINE_COMMENTS,
    { pattern: "(?^i:a B)" },
    // After the switch the { is text in Perl; on a line of its own it must stay so.
    { pattern: "b+(?-x){2,}", flags: "x" },
  ],
  ruby: [...COMMON, ...LOOKAROUNDS, ...BACKREFS, { pattern: "(?<w>\\w) \\k<w>" }, ...POSSESSIVE, ...SWITCHED_OFF],
  icu: [...COMMON, ...LOOKAROUNDS, ...BACKREFS, ...NAMED, ...POSSESSIVE, ...QUOTED, ...SWITCHED_OFF],
  rust: [...COMMON, ...SWITCHED_OFF],
};

interface RunAnswer {
  ok: boolean;
  error?: string;
  matches?: unknown[];
}

const dir = mkdtempSync(join(tmpdir(), "quilvex-commented-"));
const textFile = join(dir, "text.txt");
writeFileSync(textFile, TEXT);

async function runEngine(flavor: string, flags: string, pattern: string): Promise<RunAnswer> {
  const { stdout } = await run(QVX, ["run", "--flavor", flavor, "--flags", flags, "--", pattern, textFile], {
    maxBuffer: 16 * 1024 * 1024,
  });
  return JSON.parse(stdout) as RunAnswer;
}

/** Runs `work` over `items`, `width` at a time. */
async function inTurns<T, R>(items: readonly T[], width: number, work: (item: T) => Promise<R>): Promise<R[]> {
  const out: R[] = new Array(items.length);
  let next = 0;
  await Promise.all(
    Array.from({ length: width }, async () => {
      while (next < items.length) {
        const i = next++;
        out[i] = await work(items[i]);
      }
    }),
  );
  return out;
}

describe("the commented pattern matches what the pattern matches", () => {
  it.each(Object.entries(FLAVORS))("in %s", async (flavor, cases) => {
    expect(cases.length).toBeGreaterThanOrEqual(20);
    const core = await testCore();
    const disagreements = await inTurns(cases, 3, async ({ pattern, flags = "" }) => {
      const effective = core.value("effectiveFlags", { flavor, selected: `g${flags}` });
      const commented = core.call("commentedPattern", { flavor, pattern, flags: effective });
      if (!commented.ok) return `${JSON.stringify(pattern)}: ${commented.error}`;
      const [original, written] = await Promise.all([
        runEngine(flavor, effective, pattern),
        runEngine(flavor, commented.value.flags, commented.value.pattern),
      ]);
      if (!original.ok) return `${JSON.stringify(pattern)} doesn't compile in ${flavor}: ${original.error}`;
      if (!written.ok) return `${JSON.stringify(pattern)} → ${commented.value.pattern}\nfails: ${written.error}`;
      if (JSON.stringify(original.matches) !== JSON.stringify(written.matches)) {
        return `${JSON.stringify(pattern)} → ${commented.value.pattern}\nmatches ${JSON.stringify(written.matches)}\nnot ${JSON.stringify(original.matches)}`;
      }
      if ((original.matches ?? []).length === 0) return `${JSON.stringify(pattern)} matches nothing in the text, so it shows nothing`;
      return null;
    });
    expect(disagreements.filter((d) => d !== null)).toEqual([]);
  }, 180_000);
});
