// The explanation through core.wasm, as the page receives it.
import { describe, expect, it } from "vitest";
import { testCore } from "../core/test-core";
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
    let pattern = "";
    while (pattern.length < 2000) pattern += "(?:[a-z]+\\d{2,3}|(?<n" + pattern.length + ">x))?";
    const timed = (): [number, ExplainItem[]] => {
      const started = performance.now();
      const items = explainPattern(core, "pcre2", pattern, "");
      return [performance.now() - started, items];
    };
    // The first call also grows the core's memory; the next ones let the
    // engine compile the hot code fully, as a page typing a pattern does.
    const [first] = timed();
    for (let i = 0; i < 40; i++) timed();
    const times: number[] = [];
    let items: ExplainItem[] = [];
    for (let i = 0; i < 31; i++) {
      const [elapsed, got] = timed();
      times.push(elapsed);
      items = got;
    }
    times.sort((a, b) => a - b);
    expect(items.at(-1)?.end).toBe(pattern.length);
    expect(count(items)).toBeGreaterThan(500);
    // Reported, not asserted: tests never assert a time.
    console.log(
      `explainPattern of ${pattern.length} characters (${count(items)} rows; parse and JSON included): ` +
        `first call ${first.toFixed(2)} ms, then median ${times[15].toFixed(2)} ms, slowest ${times[30].toFixed(2)} ms`,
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
