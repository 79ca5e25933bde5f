// The explanation through core.wasm, as the page receives it.
import { describe, expect, it } from "vitest";
import { testCore } from "../core/test-core";
import { describeTimes, longPattern, timeCalls } from "../testing/timing";
import { type ExplainItem, explainPattern } from "./explain";

function count(items: readonly ExplainItem[]): number {
  let n = 0;
  const stack = [...items];
  while (stack.length > 0) {
    const item = stack.pop()!;
    n++;
    stack.push(...item.children);
  }
  return n;
}

describe("explainPattern through core.wasm", () => {
  it("gives the rows with their badges, glyphs and UTF-16 spans", async () => {
    const core = await testCore();
    const items = explainPattern(core, "pcre2", "😀+?\\1(", "");
    expect(items).toEqual([
      {
        start: 0,
        end: 4,
        badge: "literal",
        label: "Match the character “😀” literally",
        children: [
          {
            start: 2,
            end: 4,
            badge: "quantifier",
            glyph: "+?",
            variant: "lazy",
            label: "Between one and unlimited times, as few times as possible, expanding as needed (lazy)",
            children: [],
          },
        ],
      },
      { start: 4, end: 6, badge: "backref", glyph: "\\1", label: expect.stringContaining("group 1"), children: [] },
      {
        start: 6,
        end: 7,
        badge: "group",
        label: "Capturing group 1",
        children: [
          { start: 6, end: 7, badge: "literal", glyph: "…", label: "Not closed yet: add “)”", unfinished: true, children: [] },
        ],
      },
    ]);
    expect(explainPattern(core, "javascript", "", "")).toEqual([]);
  });

  it("explains a 2,000-character pattern", { timeout: 60_000 }, async () => {
    const core = await testCore();
    const pattern = longPattern(2000);
    const items = explainPattern(core, "pcre2", pattern, "");
    expect(items.at(-1)?.end).toBe(pattern.length);
    expect(count(items)).toBeGreaterThan(500);
    const times = timeCalls(() => explainPattern(core, "pcre2", pattern, ""));
    console.log(
      `explainPattern of ${pattern.length} characters (${count(items)} rows; parse and JSON included): ` +
        describeTimes(times),
    );
  });

  it("explains deep nesting without running out of stack", { timeout: 60_000 }, async () => {
    const core = await testCore();
    const deep = "(".repeat(20_000) + "a" + ")".repeat(20_000);
    const items = explainPattern(core, "pcre2", deep, "");
    expect(items).toHaveLength(1);
    expect(items[0].label).toBe("Capturing group 1");
  });
});
