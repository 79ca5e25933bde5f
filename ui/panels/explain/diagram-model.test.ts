import { describe, expect, it } from "vitest";
import { activePart, availableWidth, clampZoom, standaloneSvg, steppedZoom, zoomText } from "./diagram-model";

describe("zoom", () => {
  it("steps in from 100 % through the list and stays at 300 %", () => {
    const seen: string[] = [];
    let zoom = 1;
    for (let i = 0; i < 5; i++) seen.push(zoomText((zoom = steppedZoom(zoom, 1))));
    expect(seen).toEqual(["125%", "150%", "200%", "300%", "300%"]);
  });

  it.each([
    [1, -1, 0.8],
    [0.5, -1, 0.5],
    // Between steps: from the first step not below it.
    [0.9, 1, 1.25],
    [0.9, -1, 0.8],
    [0.669, 1, 0.8],
  ] as const)("from %s, a step of %s gives %s", (from, direction, to) => {
    expect(steppedZoom(from, direction)).toBe(to);
  });

  it("clamps to 50 %–300 %, and a broken value to 100 %", () => {
    expect([clampZoom(0.1), clampZoom(9), clampZoom(Number.NaN)]).toEqual([0.5, 3, 1]);
  });

  it("lays out for the container's width at the zoom, never under 240 units", () => {
    expect(availableWidth(808, 2)).toBe(400);
    expect(availableWidth(100, 1)).toBe(240);
  });
});

describe("the part the selection marks", () => {
  const parts = [
    { id: "group", start: 0, end: 5 },
    { id: "a", start: 1, end: 2 },
    { id: "quantified", start: 1, end: 3 },
    { id: "twin", start: 1, end: 2 },
  ];

  it.each([
    ["a caret inside the smallest part", 1, 1, "a"],
    ["a caret at a part's end belongs to what follows", 2, 2, "quantified"],
    ["a selection inside a part", 1, 3, "quantified"],
    ["a selection over several parts", 0, 5, "group"],
    ["a caret past every part", 5, 5, null],
  ] as const)("%s", (_name, from, to, id) => {
    expect(activePart(parts, from, to)?.id ?? null).toBe(id);
  });
});

describe("the standalone file", () => {
  const svg = '<svg xmlns="http://www.w3.org/2000/svg" class="rr" width="80" height="40" viewBox="0 0 80 40"><path class="rr-track"/></svg>';

  it("carries the theme's values and the rules right after its opening tag, then a background", () => {
    const file = standaloneSvg(svg, { width: 80, height: 40 }, { "--text": "rgb(0, 0, 0)", "--bg": "rgb(250, 250, 250)", "--mono": "\"DejaVu Sans Mono\", monospace" }, [
      ".rr .rr-track { stroke: var(--muted); }",
    ]);
    expect(file).toBe(
      '<svg xmlns="http://www.w3.org/2000/svg" class="rr" width="80" height="40" viewBox="0 0 80 40">' +
        '<style>.rr { --text: rgb(0, 0, 0); --bg: rgb(250, 250, 250); --mono: "DejaVu Sans Mono", monospace; }\n.rr .rr-track { stroke: var(--muted); }</style>' +
        '<rect class="rr-background" x="0" y="0" width="80" height="40" fill="rgb(250, 250, 250)"/>' +
        '<path class="rr-track"/></svg>',
    );
  });

  it("keeps a rule with < or & well-formed", () => {
    const file = standaloneSvg(svg, { width: 80, height: 40 }, {}, ['.rr text::after { content: "<&>"; }']);
    expect(file).toContain('content: "&lt;&amp;>"');
  });
});
