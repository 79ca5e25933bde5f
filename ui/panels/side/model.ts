// The side panel and the workspace's splitters as data: which tabs show and
// in what order keys move between them, the order in which the tab strip
// gives way when it is too narrow, where the panel sits, and how large a
// pane may be made. No DOM here.
import { SIDE_TABS, type SideTab, type TextMode } from "../../model/state";
import type { SidePlacement } from "../../model/settings";
import { forLinux } from "../../shell/shortcuts";

/** Searching a folder has nothing to show in the other tabs. */
const FILES_MODE_TABS: readonly SideTab[] = ["explain", "library"];

export function visibleTabs(mode: TextMode): readonly SideTab[] {
  return mode === "files" ? FILES_MODE_TABS : SIDE_TABS;
}

/** The tab drawn as selected: the current one, or Explain when the mode hides it. */
export function shownTab(tab: SideTab, mode: TextMode): SideTab {
  return visibleTabs(mode).includes(tab) ? tab : "explain";
}

/**
 * The tab a key moves to from `current` among `visible`, or null when the
 * key doesn't move. Left and Right wrap around; a strip that runs down the
 * side takes Up and Down as well.
 */
export function tabForKey(key: string, visible: readonly SideTab[], current: SideTab, vertical = false): SideTab | null {
  if (visible.length === 0) return null;
  const at = visible.indexOf(current);
  const last = visible.length - 1;
  if (key === "ArrowRight" || (vertical && key === "ArrowDown")) return visible[at < 0 ? 0 : (at + 1) % visible.length];
  if (key === "ArrowLeft" || (vertical && key === "ArrowUp")) return visible[at <= 0 ? last : at - 1];
  if (key === "Home") return visible[0];
  if (key === "End") return visible[last];
  return null;
}

/** A tab's text in the overflow menu: its label, and its count when it has one. */
export function menuLabel(label: string, count: number | string | null): string {
  return count === null ? label : `${label} (${formatCount(count)})`;
}

/** A number with English digit grouping; a text, which a panel wrote its own way, as it is. */
export function formatCount(count: number | string): string {
  return typeof count === "string" ? count : count.toLocaleString("en-US");
}

// ---- The strip when it doesn't fit ----

/** What the strip can give up, besides a tab: the position and fold buttons. */
export type StripButton = "position" | "toggle";
export type OverflowStep = { kind: "compact" } | { kind: "hide"; item: SideTab | StripButton };

/** Room the strip keeps spare, so that rounding never clips its last button. */
export const OVERFLOW_SLACK = 5;

/**
 * The order the strip gives way: first everything gets compact, then the
 * unselected tabs go from the last backwards, then the position button (when
 * shown at all) and the fold button. The selected tab and the menu button never go.
 */
export function overflowSteps(visible: readonly SideTab[], selected: SideTab, positionShown: boolean): OverflowStep[] {
  const steps: OverflowStep[] = [{ kind: "compact" }];
  for (let i = visible.length - 1; i >= 0; i--) {
    if (visible[i] !== selected) steps.push({ kind: "hide", item: visible[i] });
  }
  if (positionShown) steps.push({ kind: "hide", item: "position" });
  steps.push({ kind: "hide", item: "toggle" });
  return steps;
}

/**
 * Applies steps until the strip fits: `apply(n)` puts the strip in the state
 * of the first n steps, `fits()` measures it. Returns the number applied,
 * all of them when nothing is enough.
 */
export function fitStrip(steps: readonly OverflowStep[], apply: (count: number) => void, fits: () => boolean): number {
  for (let count = 0; count < steps.length; count++) {
    apply(count);
    if (fits()) return count;
  }
  apply(steps.length);
  return steps.length;
}

/** Where the overflow menu's left edge goes: under the button, 8 px inside the window for a 240 px menu. */
export function menuLeft(buttonLeft: number, windowWidth: number): number {
  return Math.max(8, Math.min(buttonLeft, windowWidth - 240));
}

// ---- Placement ----

/** Windows this narrow have no room for the panel beside the text. */
export const NARROW_WINDOW = 900;

export function effectivePlacement(setting: SidePlacement, narrow: boolean): SidePlacement {
  return narrow ? "below" : setting;
}

/** Folds and unfolds the panel: as shown, in the Linux notation, and as ARIA names it. */
export const TOGGLE_SHORTCUT = { shown: forLinux("⌘\\"), aria: "Control+Backslash" };

export function toggleLabel(open: boolean): string {
  return `${open ? "Fold" : "Unfold"} the side panel`;
}

export function toggleTooltip(open: boolean): string {
  return `${toggleLabel(open)} (${TOGGLE_SHORTCUT.shown})`;
}

export function positionTooltip(setting: SidePlacement): string {
  return setting === "below" ? "Move the panel beside the text" : "Move the panel below the text";
}

// ---- Splitters ----

export type SplitterName = "side" | "result";
export type Axis = "width" | "height";

export const MIN_PANE: Readonly<Record<Axis, number>> = { width: 220, height: 100 };
/** What a splitter always leaves to the pane before it. */
export const OTHER_SIDE_MIN = 160;
export const KEY_STEP = 24;

/**
 * The size a pane is given: at most what leaves the other side its 160 px
 * of `total` (the room both panes share), at least the pane's own minimum,
 * which wins when the room is too small for both.
 */
export function clampPane(size: number, total: number, axis: Axis): number {
  const most = total - OTHER_SIDE_MIN;
  return Math.round(Math.max(MIN_PANE[axis], Math.min(size, most)));
}

/** The size of the pane after a splitter when the pointer moved from `from` to `to` along its axis. */
export function draggedSize(startSize: number, from: number, to: number): number {
  // The pane lies after the splitter: moving the splitter towards the start grows it.
  return startSize - (to - from);
}

/** How much a key changes the pane after the splitter, or null for a key that doesn't. */
export function keyDelta(key: string, axis: Axis): number | null {
  const [grow, shrink] = axis === "width" ? ["ArrowLeft", "ArrowRight"] : ["ArrowUp", "ArrowDown"];
  if (key === grow) return KEY_STEP;
  if (key === shrink) return -KEY_STEP;
  return null;
}

export function layoutKey(name: SplitterName): string {
  return `quilvex:layout:${name}`;
}

/** Sizes as stored under a layout key; anything but a positive finite number is no size. */
export interface StoredSizes {
  width?: number;
  height?: number;
}

export function readSizes(raw: string | null): StoredSizes {
  let value: unknown;
  try {
    value = raw === null ? null : JSON.parse(raw);
  } catch {
    return {};
  }
  if (typeof value !== "object" || value === null || Array.isArray(value)) return {};
  const sizes: StoredSizes = {};
  for (const axis of ["width", "height"] as const) {
    const n = (value as Record<string, unknown>)[axis];
    if (typeof n === "number" && Number.isFinite(n) && n > 0 && n < 100_000) sizes[axis] = Math.round(n);
  }
  return sizes;
}

/** The record to store, or null when no size is left (the key is removed). */
export function writeSizes(sizes: StoredSizes): string | null {
  const record: StoredSizes = {};
  if (sizes.width !== undefined) record.width = sizes.width;
  if (sizes.height !== undefined) record.height = sizes.height;
  return Object.keys(record).length === 0 ? null : JSON.stringify(record);
}
