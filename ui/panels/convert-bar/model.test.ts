import { describe, expect, it } from "vitest";
import type { Conversion, ConversionInput } from "../../analysis/convert";
import {
  compareRuns,
  convertedBar,
  exampleText,
  findExample,
  offerAfterSwitch,
  type OfferEnv,
  type OfferInput,
  pastedBar,
  type PastedEnv,
  patternLine,
  POMSKY_TARGET_NOTICE,
  replacementLine,
  shown,
} from "./model";

const labels: Record<string, string> = { pcre2: "PCRE2", python: "Python", javascript: "JavaScript", "pomsky-pcre2": "Pomsky (PCRE2)" };

function env(answer: (input: ConversionInput, from: string, to: string) => Conversion | null): OfferEnv & { calls: unknown[] } {
  const calls: unknown[] = [];
  return {
    calls,
    label: (id) => labels[id] ?? id,
    runFlavor: (id) => (id.startsWith("pomsky-") ? id.slice("pomsky-".length) : id),
    isPomsky: (id) => id.startsWith("pomsky-"),
    convert: (input, from, to) => {
      calls.push({ input, from, to });
      return answer(input, from, to);
    },
  };
}

const input = (over: Partial<OfferInput> = {}): OfferInput => ({
  from: "pcre2",
  to: "python",
  pattern: "(?<y>\\d{4})",
  flags: "g",
  replacementEscapes: false,
  pomskyRegex: null,
  ...over,
});

const converted: Conversion = { pattern: "(?P<y>\\d{4})", flags: "g", notes: [], changed: true };

describe("offerAfterSwitch", () => {
  it("offers a changed conversion with its title, and checks it", () => {
    const bar = offerAfterSwitch(input(), env(() => converted), 7)!;
    expect(bar.title).toBe("Written for PCRE2? In Python it would be:");
    expect(bar.offer).toBe(true);
    expect(bar.seq).toBe(7);
    expect(bar.conversion?.result.pattern).toBe("(?P<y>\\d{4})");
    expect(bar.check).toEqual({ kind: "checking" });
    expect(bar.example).toEqual({ kind: "none" });
  });

  it("shows notes of an unchanged pattern without offering, and looks for an example", () => {
    const notes = [{ message: "\\d, \\w and \\s match only ASCII in JavaScript, but any script in .NET", severity: "differs" as const }];
    const bar = offerAfterSwitch(input(), env(() => ({ ...converted, pattern: "x", changed: false, notes })), 1)!;
    expect(bar.title).toBe("It reads the same in Python, with these differences:");
    expect(bar.offer).toBe(false);
    expect(bar.example).toEqual({ kind: "looking" });
  });

  it.each([
    ["an empty pattern", input({ pattern: "" })],
    ["the same flavor", input({ to: "pcre2" })],
    ["a Pomsky source not compiled yet", input({ from: "pomsky-pcre2", pomskyRegex: null })],
    ["Pomsky to Pomsky", input({ from: "pomsky-pcre2", to: "pomsky-python" })],
  ])("shows nothing for %s", (_name, given) => {
    const e = env(() => converted);
    expect(offerAfterSwitch(given, e, 1)).toBeNull();
    expect(e.calls).toEqual([]);
  });

  it("shows nothing when nothing changed and nothing is noted", () => {
    expect(offerAfterSwitch(input(), env(() => ({ ...converted, changed: false })), 1)).toBeNull();
  });

  it("says Pomsky is not a conversion target", () => {
    const bar = offerAfterSwitch(input({ to: "pomsky-pcre2" }), env(() => converted), 1)!;
    expect(bar.title).toBe(POMSKY_TARGET_NOTICE);
    expect(bar.conversion).toBeNull();
  });

  it("converts a Pomsky source's compiled regex from its target, always as a change", () => {
    const e = env(() => ({ pattern: "a+", flags: "", notes: [], changed: false }));
    const bar = offerAfterSwitch(input({ from: "pomsky-pcre2", pattern: "'a'+", pomskyRegex: "a+" }), e, 1)!;
    expect(e.calls).toEqual([{ input: { pattern: "a+", flags: "g", replacementEscapes: false }, from: "pcre2", to: "python" }]);
    expect(bar.offer).toBe(true);
    expect(bar.title).toBe("Written for Pomsky (PCRE2)? In Python it would be:");
  });

  it("converts the replacement only when Replace is on", () => {
    const e = env(() => converted);
    offerAfterSwitch(input(), e, 1);
    offerAfterSwitch(input({ replacement: "$1" }), e, 2);
    expect(e.calls.map((c) => (c as { input: ConversionInput }).input.replacement)).toEqual([undefined, "$1"]);
  });

  it("after converting at once, says so with or without notes", () => {
    const bar = offerAfterSwitch(input(), env(() => converted), 1)!;
    expect(convertedBar(bar, "Python")).toMatchObject({ title: "Converted to Python.", offer: false });
    const noted = { ...bar, notes: [{ message: "x", severity: "lost" as const }] };
    expect(convertedBar(noted, "Python").title).toBe("Converted to Python, with these differences:");
  });
});

describe("the bar's lines", () => {
  it.each([
    ["javascript", "a+", "gi", "/a+/gi"],
    ["pcre2", "a+", "", "/a+/"],
    ["python", "a+", "gi", "a+  (gi)"],
    ["python", "a+", "", "a+"],
  ])("%s %s %s reads %s", (flavor, pattern, flags, expected) => {
    expect(patternLine(flavor, pattern, flags)).toBe(expected);
  });

  it("shows the replacement only when it was converted and changed", () => {
    const bar = offerAfterSwitch(input({ replacement: "$1x" }), env(() => ({ ...converted, replacement: "\\g<1>x" })), 1)!;
    expect(replacementLine(bar.conversion!)).toBe("→ \\g<1>x");
    const same = offerAfterSwitch(input({ replacement: "$1" }), env(() => ({ ...converted, replacement: "$1" })), 1)!;
    expect(replacementLine(same.conversion!)).toBeNull();
  });
});

describe("findExample", () => {
  it("picks the shortest probe whose first matches differ", () => {
    const probes = ["a7b", "٣", "77", "x"];
    const here = [{ start: 1, end: 2 }, null, { start: 0, end: 2 }, null];
    const there = [{ start: 1, end: 2 }, { start: 0, end: 1 }, { start: 0, end: 1 }, null];
    expect(findExample(probes, here, there)).toEqual({ kind: "found", text: "٣", here: null, there: "٣", added: false });
  });

  it("finds none when every outcome agrees", () => {
    expect(findExample(["a", "b"], [null, { start: 0, end: 1 }], [null, { start: 0, end: 1 }])).toBeNull();
  });

  it.each([
    ["a line separator", "a\u2028a", "a\\u2028a"],
    ["a next-line control", "x\u0085", "x\\u0085"],
    ["a no-break space", "1\u00a02", "1\\u00a02"],
    ["letters of other scripts stay as they are", "é٣ß", "é٣ß"],
  ])("shows %s so it can be seen", (_name, text, expected) => {
    expect(shown(text)).toBe(expected);
  });

  it("writes the example with control characters visible", () => {
    const text = exampleText({ kind: "found", text: "a\nb", here: "a", there: null, added: false }, "PCRE2", "Python");
    expect(text).toBe("For example, on “a\\nb”: PCRE2 finds “a”, Python nothing. ");
  });
});

describe("compareRuns", () => {
  const names = { source: "PCRE2", target: "Python" };
  it("says the same when matches and test outcomes agree", () => {
    const run = { matches: [{ start: 0, end: 1 }], tests: [null] };
    expect(compareRuns(names, "a", ["b"], run, run)).toEqual({ kind: "same" });
  });

  it("names the first differing match by line and column", () => {
    const text = "12\n٣4";
    const here = { matches: [{ start: 0, end: 2 }, { start: 4, end: 5 }], tests: [] };
    const there = { matches: [{ start: 0, end: 2 }, { start: 3, end: 5 }], tests: [] };
    expect(compareRuns(names, text, [], here, there)).toEqual({
      kind: "differs",
      message: "In the text at line 2, column 1: PCRE2 finds “4”, Python “٣4”.",
    });
  });

  it("counts a match one engine lacks", () => {
    const here = { matches: [{ start: 0, end: 1 }], tests: [] };
    const there = { matches: [], tests: [] };
    expect(compareRuns(names, "a", [], here, there)).toMatchObject({ message: "In the text at line 1, column 1: PCRE2 finds “a”, Python nothing." });
  });

  it("then compares the test strings", () => {
    const here = { matches: [], tests: [{ start: 0, end: 1 }, null] };
    const there = { matches: [], tests: [{ start: 0, end: 1 }, { start: 0, end: 1 }] };
    expect(compareRuns(names, "", ["a", "é"], here, there)).toEqual({
      kind: "differs",
      message: "On the test string “é”: PCRE2 finds nothing, Python “é”.",
    });
  });
});

describe("pastedBar", () => {
  const pastedEnv: PastedEnv = {
    label: (id) => ({ python: "Python", java: "Java", pcre2: "PCRE2" })[id] ?? id,
    flavor: "pcre2",
    flags: "gm",
    // Each flavor's own letters in its order: enough of the catalogue for the rule.
    flagsOf: (flavor, selected) => [...(flavor === "python" ? "gimsxa" : "gimsx")].filter((l) => selected.includes(l)).join(""),
  };
  const python = { language: "Python", flavor: "python", pattern: "\\d+", flags: "iL", ignored: ["re.LOCALE"] };

  it("offers one pattern with its found flags, g from the current ones, and a note per ignored option", () => {
    const bar = pastedBar([python], pastedEnv, 3)!;
    expect(bar.title).toBe("Pasted Python code. The pattern in it, in Python:");
    expect(bar.pasted).toEqual([{ flavor: "python", pattern: "\\d+", flags: "gi" }]);
    expect(bar.offer).toBe(true);
    expect(bar.notes).toEqual([{ message: "re.LOCALE has no flag here, so it is left out", severity: "differs" }]);
  });

  it("names no flavor when it is the current one", () => {
    expect(pastedBar([{ ...python, flavor: "pcre2", language: "PHP" }], pastedEnv, 1)!.title).toBe("Pasted PHP code. The pattern in it:");
  });

  it("asks which one among several, without a Convert button", () => {
    const bar = pastedBar(
      [
        { language: "Java", flavor: "java", pattern: "x", flags: "", ignored: [], name: "p" },
        { language: "Java", flavor: "java", pattern: "y", flags: "", ignored: [], name: "q" },
      ],
      { ...pastedEnv, flags: "" },
      1,
    )!;
    expect(bar.title).toBe("Pasted Java code with 2 patterns, in Java. Which one?");
    expect(bar.offer).toBe(false);
    expect(bar.pasted?.map((c) => [c.pattern, c.flags, c.name])).toEqual([
      ["x", "", "p"],
      ["y", "", "q"],
    ]);
  });

  it("shows nothing when the code held no pattern", () => {
    expect(pastedBar([], pastedEnv, 1)).toBeNull();
  });
});
