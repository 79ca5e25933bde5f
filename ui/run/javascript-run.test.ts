import { beforeAll, describe, expect, it } from "vitest";
import type { Core } from "../core/core";
import { testCore } from "../core/test-core";
import {
  expandJavaScriptReplacement,
  looksLikeLongScan,
  runJavaScriptFlavor,
  scanGroupNames,
  type EscapeScanner,
  type ReplacementEscape,
} from "./javascript-run";
import { MAX_MATCHES, REPLACED_TEXT_LIMIT, TooLongError, type RunAnswer, type RunSuccess } from "./protocol";

const TOO_LONG =
  "The replaced text would be over 64 million characters, so it isn’t made. " +
  "Try a pattern that can’t match empty text, or a shorter replacement.";

function succeeded(answer: RunAnswer): RunSuccess {
  if (!answer.ok) throw new Error(`run failed: ${answer.error}`);
  return answer;
}

const spans = (answer: RunSuccess) => answer.matches.map((m) => [m.start, m.end]);

/** A clock that reads out the given times in order and fails the test when asked once more. */
function scriptedClock(times: number[]): () => number {
  let next = 0;
  return () => {
    if (next >= times.length) throw new Error("the clock was read more often than scripted");
    return times[next++];
  };
}

/** A clock that moves on by `step` milliseconds at every reading. */
function steppingClock(step: number): () => number {
  let time = 0;
  return () => (time += step);
}

function execOrFail(pattern: RegExp, text: string): RegExpExecArray {
  const match = pattern.exec(text);
  if (match === null) throw new Error(`${pattern} does not match ${JSON.stringify(text)}`);
  return match;
}

describe("runJavaScriptFlavor: the search loop", () => {
  it.each([
    { source: "a*", flags: "g", text: "bab", expected: [[0, 0], [1, 2], [2, 2], [3, 3]] },
    // An empty match on an astral character steps over both of its code units with u or v.
    { source: "(?:)", flags: "gu", text: "😀", expected: [[0, 0], [2, 2]] },
    { source: "(?:)", flags: "gv", text: "😀", expected: [[0, 0], [2, 2]] },
    { source: "(?:)", flags: "g", text: "😀", expected: [[0, 0], [1, 1], [2, 2]] },
    { source: "a", flags: "", text: "baa", expected: [[1, 2]] },
    { source: "a", flags: "gy", text: "aaba", expected: [[0, 1], [1, 2]] },
    { source: "a", flags: "y", text: "ba", expected: [] },
    { source: "x", flags: "g", text: "", expected: [] },
  ])("/$source/$flags on $text", ({ source, flags, text, expected }) => {
    const answer = succeeded(runJavaScriptFlavor({ flavor: "javascript", source, flags }, text));
    expect(spans(answer)).toEqual(expected);
    expect(answer.truncated).toBe(false);
    expect(answer).not.toHaveProperty("replaced");
    expect(answer).not.toHaveProperty("tests");
    expect(answer).not.toHaveProperty("mayHaveGivenUp");
  });

  it("lists only the groups that took part, with their scanned names", () => {
    const answer = succeeded(
      runJavaScriptFlavor({ flavor: "javascript", source: "(?<=x)(a)|(?<!y)(?<n>b)(c)?", flags: "g" }, "xab"),
    );
    expect(answer.matches).toEqual([
      { start: 1, end: 2, groups: [{ index: 1, start: 1, end: 2 }] },
      { start: 2, end: 3, groups: [{ index: 2, name: "n", start: 2, end: 3 }] },
    ]);
  });

  it("answers a pattern the engine rejects with the engine's own message", () => {
    for (const [source, flags] of [
      ["(", "g"],
      ["a{2,1}", "u"],
      ["a", "uv"],
    ]) {
      let message = "";
      try {
        new RegExp(source, flags);
      } catch (error) {
        message = (error as Error).message;
      }
      expect(message).not.toBe("");
      expect(runJavaScriptFlavor({ flavor: "javascript", source, flags }, "abc")).toEqual({ ok: false, error: message });
    }
  });
});

describe("runJavaScriptFlavor: the match cap", () => {
  const thirtyThousand = "a".repeat(30000);

  it("stops listing at MAX_MATCHES and marks the list truncated", () => {
    const answer = succeeded(runJavaScriptFlavor({ flavor: "javascript", source: "a", flags: "g" }, thirtyThousand));
    expect(answer.matches).toHaveLength(MAX_MATCHES);
    expect(answer.matches[MAX_MATCHES - 1]).toEqual({ start: 19999, end: 20000, groups: [] });
    expect(answer.truncated).toBe(true);
  });

  it("is not truncated with exactly MAX_MATCHES matches", () => {
    const answer = succeeded(
      runJavaScriptFlavor({ flavor: "javascript", source: "a", flags: "g" }, "a".repeat(MAX_MATCHES)),
    );
    expect(answer.matches).toHaveLength(MAX_MATCHES);
    expect(answer.truncated).toBe(false);
  });

  it("with a replacement, goes on past the cap and replaces every match", () => {
    const answer = succeeded(
      runJavaScriptFlavor({ flavor: "javascript", source: "(a)", flags: "g", replacement: "<$1>" }, thirtyThousand),
    );
    expect(answer.matches).toHaveLength(MAX_MATCHES);
    expect(answer.truncated).toBe(true);
    expect(answer.replaced?.count).toBe(30000);
    expect(answer.replaced?.spans).toHaveLength(MAX_MATCHES);
    expect(answer.replaced?.spans[MAX_MATCHES - 1]).toEqual({ start: 59997, end: 60000 });
    expect(answer.replaced?.text).toBe("<a>".repeat(30000));
  });

  it("honours an injected cap", () => {
    const answer = succeeded(
      runJavaScriptFlavor({ flavor: "javascript", source: "\\d", flags: "g" }, "1a2b3c4", { maxMatches: 2 }),
    );
    expect(spans(answer)).toEqual([[0, 1], [2, 3]]);
    expect(answer.truncated).toBe(true);
  });
});

describe("runJavaScriptFlavor: the replaced text", () => {
  it.each([
    { source: "a", flags: "g", text: "xaxa", replacement: "[$&]", expected: "x[a]x[a]", at: [[1, 4], [5, 8]] },
    { source: "a", flags: "", text: "xaxa", replacement: "[$&]", expected: "x[a]xa", at: [[1, 4]] },
    { source: "z", flags: "g", text: "xaxa", replacement: "[$&]", expected: "xaxa", at: [] },
    { source: "a*", flags: "g", text: "bab", replacement: "-", expected: "-b--b-", at: [[0, 1], [2, 3], [3, 4], [5, 6]] },
    { source: "(?:)", flags: "gu", text: "😀", replacement: "|", expected: "|😀|", at: [[0, 1], [3, 4]] },
  ])("/$source/$flags with $replacement on $text", ({ source, flags, text, replacement, expected, at }) => {
    const answer = succeeded(runJavaScriptFlavor({ flavor: "javascript", source, flags, replacement }, text));
    expect(answer.replaced).toEqual({
      text: expected,
      spans: at.map(([start, end]) => ({ start, end })),
      count: at.length,
    });
    // The web engine's own replace is the reference for the text itself.
    expect(text.replace(new RegExp(source, flags), replacement)).toBe(expected);
  });

  it("refuses to build a replaced text past the limit", () => {
    const run = () =>
      runJavaScriptFlavor(
        { flavor: "javascript", source: "(?:)", flags: "g", replacement: "r".repeat(2000) },
        "t".repeat(40000),
      );
    expect(run).toThrow(TooLongError);
    expect(run).toThrow(TOO_LONG);
    expect(new TooLongError().message).toBe(TOO_LONG);
  });

  describe("at the limit exactly", () => {
    const text = "x".repeat(REPLACED_TEXT_LIMIT - 1);

    it("makes a replaced text of exactly the limit", () => {
      const answer = succeeded(runJavaScriptFlavor({ flavor: "javascript", source: "^", flags: "", replacement: "y" }, text));
      expect(answer.replaced?.text.length).toBe(REPLACED_TEXT_LIMIT);
    });

    it.each([
      // One over counting the rest of the text after the last match...
      { source: "^", replacement: "yy" },
      // ...and counting the text before a match.
      { source: "$", replacement: "yy" },
    ])("refuses one over with /$source/ → $replacement", ({ source, replacement }) => {
      expect(() => runJavaScriptFlavor({ flavor: "javascript", source, flags: "", replacement }, text)).toThrow(TOO_LONG);
    });
  });
});

describe("runJavaScriptFlavor: tests", () => {
  it.each([
    { flags: "", expected: [{ start: 1, end: 2 }, { start: 0, end: 1 }, { start: 0, end: 1 }, null] },
    // Sticky must match at the very start of each test string, whatever the one before left.
    { flags: "y", expected: [null, { start: 0, end: 1 }, { start: 0, end: 1 }, null] },
    { flags: "gy", expected: [null, { start: 0, end: 1 }, { start: 0, end: 1 }, null] },
    { flags: "g", expected: [{ start: 1, end: 2 }, { start: 0, end: 1 }, { start: 0, end: 1 }, null] },
  ])("searches each once from the start with flags $flags", ({ flags, expected }) => {
    const answer = succeeded(
      runJavaScriptFlavor({ flavor: "javascript", source: "b", flags, tests: ["ab", "ba", "ba", ""] }, "bbbb"),
    );
    expect(answer.tests).toEqual(expected);
  });

  it("answers an empty list of tests with an empty list", () => {
    const answer = succeeded(runJavaScriptFlavor({ flavor: "javascript", source: "b", flags: "", tests: [] }, "b"));
    expect(answer.tests).toEqual([]);
  });
});

describe("give-up detection", () => {
  it.each([
    { what: "a slow failed search on a short text", text: "aaa", step: 400, detect: true, gaveUp: true },
    { what: "a fast failed search", text: "aaa", step: 100, detect: true, gaveUp: false },
    { what: "detection off", text: "aaa", step: 400, detect: false, gaveUp: false },
  ])("$what", ({ text, step, detect, gaveUp }) => {
    const answer = succeeded(
      runJavaScriptFlavor({ flavor: "javascript", source: "x", flags: "g" }, text, {
        now: steppingClock(step),
        detectGiveUp: detect,
      }),
    );
    expect(answer.mayHaveGivenUp).toBe(gaveUp ? true : undefined);
  });

  it("never suspects a search that found its match, however slow", () => {
    const answer = succeeded(
      runJavaScriptFlavor({ flavor: "javascript", source: "a", flags: "" }, "a", {
        now: steppingClock(5000),
        detectGiveUp: true,
      }),
    );
    expect(answer.mayHaveGivenUp).toBeUndefined();
  });

  it("times the searches in test strings too", () => {
    const answer = succeeded(
      runJavaScriptFlavor({ flavor: "javascript", source: "a", flags: "", tests: ["a", "b"] }, "a", {
        now: steppingClock(400),
        detectGiveUp: true,
      }),
    );
    expect(answer.tests).toEqual([{ start: 0, end: 1 }, null]);
    expect(answer.mayHaveGivenUp).toBe(true);
  });

  // Clock readings: start of the run, around the failed search, around the sample, end.
  it.each([
    { failed: 1000, gaveUp: false },
    { failed: 2000, gaveUp: true },
  ])("a failed search of $failed ms over 200000 characters sampled at 100 ms", ({ failed, gaveUp }) => {
    const answer = succeeded(
      runJavaScriptFlavor({ flavor: "javascript", source: "a", flags: "g" }, "b".repeat(200000), {
        now: scriptedClock([0, 0, failed, failed, failed + 100, failed + 100]),
        detectGiveUp: true,
      }),
    );
    expect(answer.matches).toEqual([]);
    expect(answer.mayHaveGivenUp).toBe(gaveUp ? true : undefined);
    expect(answer.elapsed).toBe(failed + 100);
  });
});

describe("looksLikeLongScan", () => {
  // With 200000 characters left and a sample of 100 ms, a scan may take up to
  // 100 × 200000 ÷ 64000 × 3 + 300 = 1237.5 ms.
  it.each([
    { length: 200000, from: 0, sample: 100, failed: 1237.5, longScan: true },
    { length: 200000, from: 0, sample: 100, failed: 1238, longScan: false },
    { length: 200000, from: 0, sample: 300, failed: 400, longScan: false },
    { length: 200000, from: 0, sample: 0, failed: 300, longScan: true },
    { length: 200000, from: 0, sample: 0, failed: 301, longScan: false },
  ])("$failed ms failed over $length characters, sample $sample ms → $longScan", ({ length, from, sample, failed, longScan }) => {
    expect(looksLikeLongScan(/a/g, "b".repeat(length), from, failed, scriptedClock([0, sample]))).toBe(longScan);
  });

  it.each([
    { length: 128000, from: 0 },
    { length: 300000, from: 172000 },
  ])("never calls $length characters from $from a long scan, without sampling", ({ length, from }) => {
    expect(looksLikeLongScan(/a/g, "b".repeat(length), from, 300, scriptedClock([]))).toBe(false);
  });
});

describe("scanGroupNames", () => {
  it.each([
    { source: "", names: [undefined] },
    { source: "(a)(?<x>b)(?:c)", names: [undefined, undefined, "x"] },
    { source: "(?<=a)(?<!b)(?=c)(?!d)(?<y>e)", names: [undefined, "y"] },
    { source: "(?i:a)(b)", names: [undefined, undefined] },
    { source: "\\((a)\\)", names: [undefined, undefined] },
    { source: "[(](a)", names: [undefined, undefined] },
    { source: "[\\](](a)", names: [undefined, undefined] },
    { source: "[^]](b)", names: [undefined, undefined] },
    { source: "((?<outer>(?<inner>a)))", names: [undefined, undefined, "outer", "inner"] },
    { source: "(?<x>a)|(?<x>b)", names: [undefined, "x", "x"] },
  ])("$source", ({ source, names }) => {
    expect(scanGroupNames(source)).toEqual(names);
  });

  it("agrees with the engine on group count and names", () => {
    for (const source of ["(a)(?<x>b)(?:c)", "(?<=a)(?<!b)(?<y>e)", "[(](a)|\\((?<z>b)", "((?<o>(?<i>a)))"]) {
      const match = execOrFail(new RegExp(source + "|$"), "");
      const names = scanGroupNames(source);
      expect(names).toHaveLength(match.length);
      const named = Object.keys(match.groups ?? {});
      expect(names.filter((n) => n !== undefined)).toEqual(named);
    }
  });
});

describe("expandJavaScriptReplacement", () => {
  const tenGroups = /(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)/;
  it.each([
    { pattern: /(b)/, text: "abc", template: "$1$2", expected: "b$2" },
    { pattern: tenGroups, text: "abcdefghij", template: "$10", expected: "j" },
    { pattern: /(a)/, text: "a", template: "$10", expected: "a0" },
    { pattern: /(a)/, text: "a", template: "$01", expected: "a" },
    { pattern: /(a)/, text: "a", template: "$0$00", expected: "$0$00" },
    { pattern: /(a)/, text: "a", template: "$2$", expected: "$2$" },
    { pattern: /b/, text: "abc", template: "$<x>", expected: "$<x>" },
    { pattern: /(?<x>b)/, text: "abc", template: "[$<x>]", expected: "[b]" },
    { pattern: /(?<x>b)/, text: "abc", template: "[$<y>]", expected: "[]" },
    { pattern: /(?<x>b)/, text: "abc", template: "$<x", expected: "$<x" },
    { pattern: /(?<x>z)?b/, text: "abc", template: "[$<x>]", expected: "[]" },
    { pattern: /b/, text: "abc", template: "$$-$&-$`-$'", expected: "$-b-a-c" },
    { pattern: /b/, text: "abc", template: "$$$", expected: "$$" },
    { pattern: /(x)?b/, text: "abc", template: "[$1]", expected: "[]" },
    { pattern: /b/, text: "abc", template: "$z $ plain", expected: "$z $ plain" },
  ])("$template with $pattern on $text → $expected", ({ pattern, text, template, expected }) => {
    const match = execOrFail(pattern, text);
    expect(expandJavaScriptReplacement(template, match, text)).toBe(expected);
    // The engine's own replace follows the same rules.
    const before = text.slice(0, match.index);
    const after = text.slice(match.index + match[0].length);
    expect(text.replace(pattern, template)).toBe(before + expected + after);
  });

  it("replaces escapes it is given and never reads them as part of a reference", () => {
    // The escapes of "\x24&-\t": an escaped "$" followed by "&", then a tab.
    const escapes: ReplacementEscape[] = [
      { start: 0, end: 4, value: "$", name: "character U+0024" },
      { start: 6, end: 8, value: "\t", name: "tab" },
    ];
    expect(expandJavaScriptReplacement("\\x24&-\\t", execOrFail(/b/, "abc"), "abc", escapes)).toBe("$&-\t");
  });
});

describe("replacement escapes from the core", () => {
  let core: Core;
  let scan: EscapeScanner;
  beforeAll(async () => {
    core = await testCore();
    scan = (template) => core.value("replacementEscapes", { text: template });
  });

  it.each([
    { template: "\\t$&", expected: "\tb" },
    { template: "\\x24&", expected: "$&" },
    { template: "$\\x31", expected: "$1" },
    { template: "\\\\$&", expected: "\\b" },
    { template: "$$\\u{1F600}", expected: "$😀" },
    { template: "$<\\x78>", expected: "$<x>" },
    { template: "\\q$1", expected: "\\qb" },
  ])("$template → $expected", ({ template, expected }) => {
    const match = execOrFail(/(?<x>b)/, "abc");
    expect(expandJavaScriptReplacement(template, match, "abc", scan(template))).toBe(expected);
  });

  it("expands a template without references exactly as the core decodes it", () => {
    for (const template of ["\\t\\n\\r\\v\\f\\0\\\\", "\\x41\\u0042\\u{43}", "\\x4\\u{110000}\\u12"]) {
      expect(expandJavaScriptReplacement(template, execOrFail(/b/, "abc"), "abc", scan(template))).toBe(
        core.value("decodeReplacementEscapes", { text: template }),
      );
    }
  });

  it("reads escapes in a run only when the request asks for them", () => {
    const request = { flavor: "javascript", source: "b", flags: "g", replacement: "\\t$&" };
    const withEscapes = succeeded(runJavaScriptFlavor({ ...request, replacementEscapes: true }, "abcb", { scanEscapes: scan }));
    expect(withEscapes.replaced).toEqual({
      text: "a\tbc\tb",
      spans: [{ start: 1, end: 3 }, { start: 4, end: 6 }],
      count: 2,
    });
    const without = succeeded(runJavaScriptFlavor(request, "abcb", { scanEscapes: scan }));
    expect(without.replaced?.text).toBe("a\\tbc\\tb");
  });

  it("scans the template once per run, not once per match", () => {
    let scans = 0;
    const counting: EscapeScanner = (template) => {
      scans++;
      return scan(template);
    };
    runJavaScriptFlavor(
      { flavor: "javascript", source: "b", flags: "g", replacement: "\\t", replacementEscapes: true },
      "bbbb",
      { scanEscapes: counting },
    );
    expect(scans).toBe(1);
  });
});
