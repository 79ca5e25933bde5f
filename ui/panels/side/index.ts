// The side panel around the workspace: its tabs and their bodies, the fold
// and position buttons, the menu that holds what the strip has no room for,
// and the two splitters. It draws into `#workspace`, whose grid places the
// panel beside or below the text.
//
// Later panels fill a tab's body (`sideTabBody`) and may show a count on
// its tab (`setTabCount`).
import { SIDE_TABS, type SideTab, type TextMode } from "../../model/state";
import type { SidePlacement } from "../../model/settings";
import type { Panel } from "../panel";
import { type MenuEntry, MoreMenu } from "./menu";
import {
  effectivePlacement,
  formatCount,
  menuLabel,
  NARROW_WINDOW,
  positionTooltip,
  shownTab,
  tabForKey,
  TOGGLE_SHORTCUT,
  toggleLabel,
  toggleTooltip,
  visibleTabs,
} from "./model";
import { StripOverflow } from "./overflow";
import { Splitter } from "./splitter";

const counts = new Map<SideTab, number | string>();

/** The body of a side tab, for the panel that fills it. */
export function sideTabBody(tab: SideTab, root: ParentNode = document): HTMLElement {
  const body = root.querySelector<HTMLElement>(`#panel-${tab}`);
  if (!body) throw new Error(`The page has no body for the ${tab} tab.`);
  return body;
}

/**
 * Shows `count` on a tab (null takes it away); the strip's menu lists it too.
 * A number gets digit grouping; a text is shown as it is.
 */
export function setTabCount(tab: SideTab, count: number | string | null, root: ParentNode = document): void {
  if (count === null) counts.delete(tab);
  else counts.set(tab, count);
  const badge = root.querySelector<HTMLElement>(`#tab-${tab} .tab-count`);
  if (!badge) return;
  badge.textContent = count === null ? "" : formatCount(count);
  badge.hidden = count === null;
}

interface SideSlice {
  tab: SideTab;
  open: boolean;
  textMode: TextMode;
  setting: SidePlacement;
  resultShown: boolean;
}

function pageStorage(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

function part<T extends HTMLElement>(host: HTMLElement, id: string): T {
  const found = host.querySelector<T>(`#${id}`);
  if (!found) throw new Error(`The workspace has no #${id}.`);
  return found;
}

export const sidePanel: Panel<SideSlice> = {
  name: "side",
  select: (state) => ({
    tab: state.tab,
    open: state.side,
    textMode: state.textMode,
    setting: state.settings.side,
    resultShown: state.replace && state.textMode === "text",
  }),
  mount(host, { dispatch, commands }) {
    const left = part(host, "left");
    const side = part(host, "side");
    const strip = part(host, "side-strip");
    const tablist = part(host, "side-tabs");
    const panels = part(host, "side-panels");
    const more = part<HTMLButtonElement>(host, "side-more");
    const position = part<HTMLButtonElement>(host, "side-position");
    const toggle = part<HTMLButtonElement>(host, "side-toggle");
    const toggleGlyph = toggle.querySelector(".glyph") ?? toggle;
    const sideSplitterElement = part(host, "side-splitter");
    const resultSplitterElement = part(host, "result-splitter");
    const textArea = part(host, "text-area");
    const tabs = new Map(SIDE_TABS.map((tab) => [tab, part<HTMLButtonElement>(host, `tab-${tab}`)] as const));
    const bodies = new Map(SIDE_TABS.map((tab) => [tab, part(host, `panel-${tab}`)] as const));
    const narrow = window.matchMedia(`(max-width: ${NARROW_WINDOW}px)`);
    const storage = pageStorage();
    let last: SideSlice | null = null;

    const sideSplitter = new Splitter({
      name: "side",
      element: sideSplitterElement,
      before: left,
      pane: side,
      storage,
      apply: (size) =>
        size === null ? host.style.removeProperty("--side-size") : host.style.setProperty("--side-size", `${size}px`),
    });
    const resultSplitter = new Splitter({
      name: "result",
      element: resultSplitterElement,
      before: part(host, "text-pane"),
      pane: part(host, "result-pane"),
      storage,
      apply: (size) => {
        host.classList.toggle("result-sized", size !== null);
        if (size === null) host.style.removeProperty("--result-size");
        else host.style.setProperty("--result-size", `${size}px`);
      },
    });
    const overflow = new StripOverflow({ strip, tablist, tabs, more, buttons: { position, toggle } });

    const placement = () => (last ? effectivePlacement(last.setting, narrow.matches) : "beside");
    const layoutSplitters = () => {
      sideSplitter.layout(placement() === "beside" ? "width" : "height");
      resultSplitter.layout("height");
    };

    const select = (tab: SideTab) => {
      dispatch({ type: "tabSelected", tab });
      tabs.get(tab)?.focus();
    };
    const flipPosition = () => {
      if (last) dispatch({ type: "settingsChanged", settings: { side: last.setting === "beside" ? "below" : "beside" } });
    };

    const onToggle = () => commands.toggleSide();

    const menu = new MoreMenu(more, side, (): MenuEntry[] => {
      if (!last) return [];
      const current = shownTab(last.tab, last.textMode);
      const entries: MenuEntry[] = visibleTabs(last.textMode).map((tab) => ({
        kind: "radio",
        label: menuLabel(tabs.get(tab)?.querySelector(".tab-label")?.textContent ?? tab, counts.get(tab) ?? null),
        checked: tab === current,
        run: () => select(tab),
      }));
      entries.push({ kind: "separator" });
      if (!narrow.matches) entries.push({ kind: "item", label: positionTooltip(last.setting), run: flipPosition });
      entries.push({ kind: "item", label: toggleLabel(last.open), shortcut: TOGGLE_SHORTCUT, run: onToggle });
      return entries;
    });

    const onTabClick = (event: MouseEvent) => {
      const tab = (event.target as Element).closest<HTMLElement>("[role='tab']");
      const id = tab?.id.slice("tab-".length) as SideTab | undefined;
      if (id && tabs.has(id)) dispatch({ type: "tabSelected", tab: id });
    };
    const onTabKey = (event: KeyboardEvent) => {
      if (!last || event.altKey || event.ctrlKey || event.metaKey) return;
      const vertical = tablist.getAttribute("aria-orientation") === "vertical";
      const next = tabForKey(event.key, visibleTabs(last.textMode), shownTab(last.tab, last.textMode), vertical);
      if (next === null) return;
      event.preventDefault();
      select(next);
    };
    const onNarrow = () => {
      if (last) draw(last);
    };
    tablist.addEventListener("click", onTabClick);
    tablist.addEventListener("keydown", onTabKey);
    position.addEventListener("click", flipPosition);
    toggle.addEventListener("click", onToggle);
    narrow.addEventListener("change", onNarrow);
    const resized = new ResizeObserver(layoutSplitters);
    resized.observe(host);
    resized.observe(textArea);

    const draw = (slice: SideSlice) => {
      const where = effectivePlacement(slice.setting, narrow.matches);
      const vertical = where === "beside" && !slice.open;
      host.classList.toggle("side-beside", where === "beside");
      host.classList.toggle("side-below", where === "below");
      host.classList.toggle("side-folded", !slice.open);
      left.classList.toggle("with-pattern", where === "beside");

      const visible = visibleTabs(slice.textMode);
      const selected = shownTab(slice.tab, slice.textMode);
      for (const [tab, element] of tabs) {
        element.hidden = !visible.includes(tab);
        element.setAttribute("aria-selected", String(tab === selected));
        element.tabIndex = tab === selected ? 0 : -1;
        bodies.get(tab)!.hidden = tab !== selected;
      }
      tablist.setAttribute("aria-orientation", vertical ? "vertical" : "horizontal");
      panels.hidden = !slice.open;
      sideSplitterElement.hidden = !slice.open;
      resultSplitterElement.hidden = !slice.resultShown;

      toggle.title = toggleTooltip(slice.open);
      toggle.setAttribute("aria-label", toggleLabel(slice.open));
      toggle.setAttribute("aria-keyshortcuts", TOGGLE_SHORTCUT.aria);
      toggleGlyph.textContent = slice.open ? "⇥" : "⇤";
      position.hidden = narrow.matches;
      position.title = positionTooltip(slice.setting);
      position.setAttribute("aria-label", positionTooltip(slice.setting));

      layoutSplitters();
      overflow.update({ visible, selected, positionShown: !narrow.matches, vertical });
    };

    return {
      update(slice) {
        last = slice;
        menu.close(false);
        draw(slice);
      },
      destroy() {
        tablist.removeEventListener("click", onTabClick);
        tablist.removeEventListener("keydown", onTabKey);
        position.removeEventListener("click", flipPosition);
        toggle.removeEventListener("click", onToggle);
        narrow.removeEventListener("change", onNarrow);
        resized.disconnect();
        menu.destroy();
        overflow.destroy();
        sideSplitter.destroy();
        resultSplitter.destroy();
      },
    };
  },
};
