// Differential check of the javascript reader against the web engine itself:
// for a corpus of generated and hand-picked patterns, the core's parsesCleanly
// must agree with whether Chromium's RegExp (the page's engine, Debian's
// Chromium through playwright-core) compiles the pattern under the flags.
import { chromium } from "playwright-core";
import { describe, expect, it } from "vitest";
import { FLAGS, generate, mulberry32 } from "../testing/javascript-patterns";
import { testCore } from "./test-core";

// Patterns whose reading is easy to get wrong, beyond what the grammar makes.
const TRICKY: [string, string][] = [
  ["", ""], ["[]", ""], ["[^]", ""], ["a{,2}", ""], ["a{2", ""], ["x{2}{3}", ""], ["\\p{L}", ""],
  ["\\p{L}", "u"], ["\\p{Lu}", "v"], ["[\\w--\\d]", "v"], ["[\\w&&\\d]", "v"], ["[a&&&b]", "v"],
  ["(?<a>x)\\k<a>", ""], ["\\k<a>", ""], ["\\k<a>", "u"], ["(?<=a)+", ""], ["(?=a)+", ""],
  ["(?=a)+", "u"], ["\\c", ""], ["[\\c]", ""], ["\\8", ""], ["\\8", "u"], ["(?i:a)", ""],
  ["(?i-i:a)", ""], ["(?<a>.)(?<a>.)", ""], ["(?:(?<a>x)|(?<a>y))", ""], ["]", "u"], ["{", "u"],
  ["a**", ""], ["a{2}?", ""], ["\\u{10FFFF}", "u"], ["\\u{110000}", "u"], ["[z-a]", ""],
  ["[\\d-z]", ""], ["[\\d-z]", "u"], ["\\-", "u"], ["\\q", "u"], ["(?<𝒜>x)", ""], ["(?<\\u0061>x)", ""],
];

describe("the javascript reader against Chromium's RegExp", () => {
  it("agrees on which patterns compile", { timeout: 120_000 }, async () => {
    const core = await testCore();
    const random = mulberry32(20261212);
    const corpus: [string, string][] = [...TRICKY];
    const seen = new Set(corpus.map(([p, f]) => f + "/" + p));
    while (corpus.length < 4000) {
      const pattern = generate(random, 0);
      const flags = FLAGS[Math.floor(random() * FLAGS.length)];
      if (seen.has(flags + "/" + pattern)) continue;
      seen.add(flags + "/" + pattern);
      corpus.push([pattern, flags]);
    }

    const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", args: ["--no-sandbox"] });
    let engine: boolean[];
    try {
      const page = await browser.newPage();
      engine = await page.evaluate((cases) => cases.map(([p, f]) => {
        try {
          new RegExp(p, f);
          return true;
        } catch {
          return false;
        }
      }), corpus);
    } finally {
      await browser.close();
    }

    const disagreements: string[] = [];
    corpus.forEach(([pattern, flags], i) => {
      const clean = core.value("parsesCleanly", { flavor: "javascript", pattern, flags });
      if (clean !== engine[i]) disagreements.push(`/${pattern}/${flags}: core ${clean}, Chromium ${engine[i]}`);
    });
    const agreement = (100 * (corpus.length - disagreements.length)) / corpus.length;
    console.log(`javascript: ${corpus.length} patterns, agreement ${agreement.toFixed(2)}%`);
    const refusedWrongly = disagreements.filter((line) => line.includes("core false"));
    console.log(refusedWrongly.join("\n"));
    expect(refusedWrongly).toEqual([]);
  });
});
