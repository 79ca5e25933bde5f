// What the core costs the page on a keystroke, in core.wasm under node after
// warm-up: the colours and diagnostics of a 2,000-character pattern (the
// page asks for both on every change), and its railroad diagram. Figures,
// not a pass or a fail: the page's budget is 4 ms for the first two together
// and 30 ms for the diagram.
import { readFileSync } from "node:fs";
import { instantiateCore } from "../ui/core/core";

// The bundle runs from the build folder, so the module's path comes as an argument.
const core = await instantiateCore(readFileSync(process.argv[2] ?? "build/wasm/core.wasm"));

function patternOf(length: number, piece: string): string {
  let pattern = "";
  while (pattern.length + piece.length <= length) pattern += piece;
  return pattern;
}

function median(times: number[]): number {
  const sorted = [...times].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)] as number;
}

function time(runs: number, work: () => void): { median: number; worst: number } {
  for (let i = 0; i < 20; i++) work();
  const times: number[] = [];
  for (let i = 0; i < runs; i++) {
    const start = performance.now();
    work();
    times.push(performance.now() - start);
  }
  return { median: median(times), worst: Math.max(...times) };
}

const cases = [
  { flavor: "pcre2", flags: "g", pattern: patternOf(2_000, "(?:[a-z]+\\d{2,3}|foo\\.bar)*\\s+(?<w>\\w+)\\k<w>?") },
  { flavor: "javascript", flags: "gu", pattern: patternOf(2_000, "(?:[\\p{L}_]+\\d{2,3}|foo\\.bar)*\\s+(\\w+)\\1?") },
  { flavor: "python", flags: "", pattern: patternOf(2_000, "(?P<n>[A-Z][a-z]*)(?:,\\s*|\\s+and\\s+)") },
];

const fmt = (ms: number) => `${ms.toFixed(2)} ms`;
for (const { flavor, flags, pattern } of cases) {
  const lint = time(200, () => {
    core.value("colourPattern", { flavor, pattern, flags });
    core.value("lintPattern", { flavor, pattern, flags });
  });
  const diagram = time(50, () => core.value("railroadDiagram", { flavor, pattern, flags, width: 600, charWidth: 7.2 }));
  console.log(
    `${flavor.padEnd(10)} ${pattern.length} chars · colours + diagnostics ${fmt(lint.median)} (worst ${fmt(lint.worst)})` +
      ` · diagram at 600 units ${fmt(diagram.median)} (worst ${fmt(diagram.worst)})`,
  );
}
