import { describe, expect, it } from "vitest";
import { SIDE_TABS, type SideTab } from "../../model/state";
import {
  clampPane,
  draggedSize,
  effectivePlacement,
  fitStrip,
  keyDelta,
  menuLabel,
  menuLeft,
  type OverflowStep,
  overflowSteps,
  positionTooltip,
  readSizes,
  shownTab,
  tabForKey,
  toggleTooltip,
  visibleTabs,
  writeSizes,
} from "./model";

describe("tabForKey", () => {
  const files = visibleTabs("files");
  it.each([
    ["ArrowRight", SIDE_TABS, "explain", false, "matches"],
    ["ArrowRight", SIDE_TABS, "pipeline", false, "explain"],
    ["ArrowLeft", SIDE_TABS, "explain", false, "pipeline"],
    ["ArrowLeft", SIDE_TABS, "code", false, "library"],
    ["Home", SIDE_TABS, "code", false, "explain"],
    ["End", SIDE_TABS, "code", false, "pipeline"],
    // Files mode shows two tabs; keys move between those only.
    ["ArrowRight", files, "explain", false, "library"],
    ["ArrowRight", files, "library", false, "explain"],
    ["End", files, "explain", false, "library"],
    // A current tab the mode hides: the keys start from an end.
    ["ArrowRight", files, "debug", false, "explain"],
    ["ArrowLeft", files, "debug", false, "library"],
    ["ArrowDown", SIDE_TABS, "explain", true, "matches"],
    ["ArrowUp", SIDE_TABS, "explain", true, "pipeline"],
  ] as const)("%s among %j from %s (vertical %s) goes to %s", (key, visible, current, vertical, want) => {
    expect(tabForKey(key, visible, current, vertical)).toBe(want);
  });

  it.each(["ArrowDown", "ArrowUp", "Enter", "a", "PageDown"])("%s doesn't move a strip that runs across", (key) => {
    expect(tabForKey(key, SIDE_TABS, "tests")).toBeNull();
  });

  it("shows Explain when the mode hides the current tab", () => {
    expect(shownTab("matches", "files")).toBe("explain");
    expect(shownTab("library", "files")).toBe("library");
    expect(shownTab("matches", "text")).toBe("matches");
  });
});

describe("overflow", () => {
  const names = (steps: OverflowStep[]) => steps.map((step) => (step.kind === "compact" ? "compact" : step.item));

  it("goes compact first, then hides unselected tabs from the last, then the position and fold buttons", () => {
    expect(names(overflowSteps(SIDE_TABS, "code", true))).toEqual([
      "compact", "pipeline", "compare", "library", "debug", "tests", "matches", "explain", "position", "toggle",
    ]);
  });

  it("never hides the selected tab, and skips a position button that isn't shown", () => {
    expect(names(overflowSteps(["explain", "library"], "library", false))).toEqual(["compact", "explain", "toggle"]);
  });

  // A strip measured from item widths, the way the page measures its elements.
  function strip(available: number, widths: Partial<Record<SideTab | "position" | "toggle", number>>) {
    const steps = overflowSteps(SIDE_TABS, "explain", true);
    let applied = 0;
    const fits = () => {
      const hidden = new Set<string>(names(steps.slice(0, applied)));
      const scale = hidden.has("compact") ? 0.8 : 1;
      let needed = 0;
      for (const [item, width] of Object.entries(widths)) {
        if (hidden.has(item)) continue;
        needed += item === "position" || item === "toggle" ? width : width * scale;
      }
      return needed + 5 <= available;
    };
    const count = fitStrip(steps, (n) => (applied = n), fits);
    return { count, applied, hidden: names(steps.slice(0, count)) };
  }

  const tabs = { explain: 80, matches: 80, tests: 60, debug: 60, library: 70, code: 50, compare: 80, pipeline: 60 };
  const all = { ...tabs, position: 30, toggle: 30 };

  it.each([
    ["everything fits with 5 px to spare", 605, []],
    ["4 px to spare is too few", 604, ["compact"]],
    ["compact is enough", 520, ["compact"]],
    ["the last tabs go", 380, ["compact", "pipeline", "compare", "code"]],
    ["only the selected tab and nothing else", 70, [
      "compact", "pipeline", "compare", "code", "library", "debug", "tests", "matches", "position", "toggle",
    ]],
  ] as const)("%s", (_, available, hidden) => {
    const result = strip(available, all);
    expect(result.hidden).toEqual(hidden);
    expect(result.applied).toBe(result.count);
  });
});

describe("placement and the buttons' texts", () => {
  it("puts the panel below in a narrow window whatever the setting", () => {
    expect(effectivePlacement("beside", false)).toBe("beside");
    expect(effectivePlacement("below", false)).toBe("below");
    expect(effectivePlacement("beside", true)).toBe("below");
  });

  it("writes the fold shortcut for Linux and names the move the position button makes", () => {
    expect(toggleTooltip(true)).toBe("Fold the side panel (Ctrl+\\)");
    expect(toggleTooltip(false)).toBe("Unfold the side panel (Ctrl+\\)");
    expect(positionTooltip("beside")).toBe("Move the panel below the text");
    expect(positionTooltip("below")).toBe("Move the panel beside the text");
  });

  it("lists a tab with its count in the menu, and keeps the menu 8 px inside the window", () => {
    expect(menuLabel("Matches", 1234)).toBe("Matches (1,234)");
    expect(menuLabel("Explain", null)).toBe("Explain");
    expect(menuLeft(500, 1000)).toBe(500);
    expect(menuLeft(900, 1000)).toBe(760);
    expect(menuLeft(2, 1000)).toBe(8);
  });
});

describe("splitters", () => {
  it.each([
    ["within the room", 400, 1000, "width", 400],
    ["at least 220 wide", 100, 1000, "width", 220],
    ["at least 100 high", 40, 600, "height", 100],
    ["leaving 160 to the other side", 900, 1000, "width", 840],
    ["the pane's minimum wins when the room is too small for both", 200, 240, "height", 100],
    ["whole pixels", 300.6, 1000, "width", 301],
  ] as const)("%s", (_, size, total, axis, want) => {
    expect(clampPane(size, total, axis)).toBe(want);
  });

  it("grows the pane after the splitter as the pointer moves towards the start", () => {
    expect(draggedSize(300, 700, 650)).toBe(350);
    expect(draggedSize(300, 700, 760)).toBe(240);
  });

  it("steps 24 px with the arrows of the splitter's own direction", () => {
    expect([keyDelta("ArrowLeft", "width"), keyDelta("ArrowRight", "width"), keyDelta("ArrowUp", "width")]).toEqual([
      24, -24, null,
    ]);
    expect([keyDelta("ArrowUp", "height"), keyDelta("ArrowDown", "height"), keyDelta("ArrowLeft", "height")]).toEqual([
      24, -24, null,
    ]);
  });

  it.each([
    ['{"width":412}', { width: 412 }],
    ['{"height":180.4,"width":300}', { height: 180, width: 300 }],
    ['{"width":-5,"height":"120"}', {}],
    ['{"width":1e400}', {}],
    ["[300]", {}],
    ["not json", {}],
    [null, {}],
  ])("reads %s as %j", (raw, want) => {
    expect(readSizes(raw)).toEqual(want);
  });

  it("writes what it reads, and nothing when no size is left", () => {
    expect(readSizes(writeSizes({ width: 412 }))).toEqual({ width: 412 });
    expect(writeSizes({ height: 150 })).toBe('{"height":150}');
    expect(writeSizes({})).toBeNull();
  });
});
