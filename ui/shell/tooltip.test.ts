import { describe, expect, it } from "vitest";
import { hasOwnName, placeTooltip } from "./tooltip";

const view = { width: 1000, height: 700 };
const box = (left: number, top: number, width: number, height: number) => ({
  left,
  top,
  right: left + width,
  bottom: top + height,
});

describe("placeTooltip", () => {
  it.each([
    {
      name: "below the element, centred, arrow in the middle",
      target: box(400, 100, 40, 20),
      size: { width: 120, height: 30 },
      want: { left: 360, top: 127, above: false, arrow: 60 },
    },
    {
      name: "above when the window ends below",
      target: box(400, 660, 40, 20),
      size: { width: 120, height: 30 },
      want: { left: 360, top: 623, above: true, arrow: 60 },
    },
    {
      name: "kept 8 px from the left edge, the arrow still under the element",
      target: box(0, 100, 30, 20),
      size: { width: 200, height: 30 },
      want: { left: 8, top: 127, above: false, arrow: 10 },
    },
    {
      name: "kept 8 px from the right edge",
      target: box(960, 100, 40, 20),
      size: { width: 200, height: 30 },
      want: { left: 792, top: 127, above: false, arrow: 188 },
    },
    {
      name: "exactly the room below is enough",
      target: box(400, 100, 40, 20),
      size: { width: 100, height: 558 },
      want: { left: 370, top: 127, above: false, arrow: 50 },
    },
  ])("$name", ({ target, size, want }) => {
    expect(placeTooltip(target, size, view)).toEqual(want);
  });

  it("takes the side with more room when neither fits, and stays inside the window", () => {
    const tall = { width: 100, height: 500 };
    const low = placeTooltip(box(400, 450, 40, 20), tall, view);
    expect(low).toMatchObject({ above: true, top: 8 });
    const high = placeTooltip(box(400, 250, 40, 20), tall, view);
    expect(high).toMatchObject({ above: false, top: 192 });
    expect(high.top + tall.height).toBeLessThanOrEqual(view.height - 8);
  });

  it("keeps the arrow 10 px from the ends of a tooltip narrower than its element", () => {
    const wide = box(100, 100, 600, 20);
    expect(placeTooltip(wide, { width: 80, height: 20 }, view).arrow).toBe(40);
    expect(placeTooltip(box(990, 100, 10, 20), { width: 80, height: 20 }, view).arrow).toBe(70);
  });
});

describe("hasOwnName", () => {
  it.each([
    ["a word", "Copy", null, null, true],
    ["a digit", "2", null, null, true],
    ["a glyph alone", "⋯", null, null, false],
    ["arrows and spaces", " ⇥ ", null, null, false],
    ["nothing", "", null, null, false],
    ["a label", "⇵", "Move the panel", null, true],
    ["a blank label", "⇵", "  ", null, false],
    ["labelled by another element", "", null, "heading", true],
    ["a letter of another script", "é", null, null, true],
  ])("%s", (_, text, label, labelledBy, want) => {
    expect(hasOwnName(text, label, labelledBy)).toBe(want);
  });
});
