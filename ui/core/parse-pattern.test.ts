// The syntax tree through core.wasm, as the page receives it.
import { describe, expect, it } from "vitest";
import { describeTimes, longPattern, timeCalls } from "../testing/timing";
import { testCore } from "./test-core";

type Node = { type: string; start: number; end: number; [field: string]: unknown };

describe("parsePattern through core.wasm", () => {
  it("gives the tree with UTF-16 offsets and the group list", async () => {
    const core = await testCore();
    const parsed = core.value("parsePattern", {
      flavor: "pcre2",
      flags: "",
      pattern: "(?<y>😀)+\\t",
    });
    expect(parsed.groups).toEqual([{ number: 1, name: "y" }]);
    const [quantified, tab] = parsed.root.items as Node[];
    expect(quantified).toMatchObject({ type: "quantified", start: 0, end: 9, min: 1, quantifier: { start: 8, end: 9 } });
    expect(quantified.target).toMatchObject({ type: "group", kind: "named", name: "y", start: 0, end: 8 });
    expect(tab).toEqual({ type: "char", start: 9, end: 11, value: "\t", note: "tab character" });
  });

  it("answers parsesCleanly and leadingModes", async () => {
    const core = await testCore();
    expect(core.value("parsesCleanly", { flavor: "go", pattern: "(?=a)" })).toBe(false);
    expect(core.value("parsesCleanly", { flavor: "javascript", pattern: "(?<=a)", flags: "" })).toBe(true);
    expect(core.value("leadingModes", { flavor: "pcre2", pattern: "(?i)(?m)abc" })).toEqual({
      letters: "im",
      source: "(?i)(?m)",
    });
  });

  it("reads a 2,000-character pattern", { timeout: 60_000 }, async () => {
    const core = await testCore();
    const pattern = longPattern(2000);
    const request = { flavor: "pcre2", flags: "", pattern };
    const parsed = core.value("parsePattern", request);
    expect(parsed.root.end).toBe(pattern.length);
    expect(core.value("parsesCleanly", { flavor: "pcre2", pattern })).toBe(true);
    // The whole tree as JSON, and the lean summary the page asks for on every keystroke.
    console.log(`parsePattern of ${pattern.length} characters: ${describeTimes(timeCalls(() => core.value("parsePattern", request)))}`);
    console.log(`patternSummary of ${pattern.length} characters: ${describeTimes(timeCalls(() => core.value("patternSummary", request)))}`);
  });

  // The WebAssembly stack is small; the readers and the tree's JSON must not
  // recurse over the pattern's nesting.
  it("reads deep nesting without running out of stack", { timeout: 60_000 }, async () => {
    const core = await testCore();
    const deep = "(".repeat(100_000) + "a" + ")".repeat(100_000);
    expect(core.value("parsesCleanly", { flavor: "pcre2", pattern: deep })).toBe(true);
    expect(core.value("parsesCleanly", { flavor: "java", pattern: "[".repeat(100_000) })).toBe(false);
    const parsed = core.value("parsePattern", { flavor: "pcre2", pattern: "(".repeat(10_000) });
    expect(parsed.groups.length).toBe(10_000);
    expect(parsed.root.items).toHaveLength(1);
  });
});
