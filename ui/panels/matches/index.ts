// The Matches tab (the shown run's matches in one of four views, with Copy
// and the tab's count) and the match navigation under the text (previous,
// the position, next).
import type { ShownRun, MatchView } from "../../model/state";
import { forLinux } from "../../shell/shortcuts";
import type { Panel } from "../panel";
import { setTabCount } from "../side";
import { copyToClipboard } from "../../shell/clipboard";
import {
  badgeText,
  COPY_LABEL_MS,
  copyText,
  type CurrentMatch,
  listedGroups,
  type MatchesUpdate,
  positionLabel,
  WRAP_MARK_MS,
  WRAP_TOOLTIP,
} from "./model";
import { goToMatch, jumpToMatch } from "./navigation";
import { MatchesView } from "./view";

/** The name under which each update's time is left in the page's performance timeline (the latest only). */
export const UPDATE_MEASURE = "quilvex:matches-update";

interface MatchesSlice {
  shown: ShownRun;
  /** The run failed: nothing is listed and nothing said. */
  failed: boolean;
  view: MatchView;
}

export const matchesPanel: Panel<MatchesSlice> = {
  name: "matches",
  select: (state) => ({ shown: state.run.shown, failed: state.run.engineError !== null, view: state.matchView }),
  mount(host, { store, dispatch, derive, editors }) {
    let update: MatchesUpdate | null = null;
    let view: MatchView = "details";
    let restore: number | null = null;

    const copy = async () => {
      if (!update) return;
      const copied = await copyToClipboard(copyText(update, view));
      panel.setCopyLabel(copied ? "Copied" : "Failed");
      if (restore !== null) clearTimeout(restore);
      restore = window.setTimeout(() => {
        restore = null;
        panel.setCopyLabel("Copy");
      }, COPY_LABEL_MS);
    };
    const panel = new MatchesView(host, {
      chooseView: (chosen) => dispatch({ type: "matchViewSet", view: chosen }),
      jump: (index) => jumpToMatch(store, editors.text, index),
      copy: () => void copy(),
    });

    return {
      update(slice, previous) {
        const started = performance.now();
        view = slice.view;
        if (update === null || !previous || slice.shown !== previous.shown || slice.failed !== previous.failed) {
          // The text and the groups as they are when the run is shown are the ones it ran on.
          const state = store.state;
          const result = slice.shown.kind === "answer" ? slice.shown.result : null;
          update = {
            matches: result?.matches ?? [],
            truncated: result?.truncated ?? false,
            failed: slice.failed,
            doc: state.docs.text,
            groups: listedGroups(derive.summary(state).groups, result?.matches ?? []),
          };
          setTabCount("matches", badgeText(update.matches.length, update.truncated));
        }
        panel.draw(update, slice.view);
        performance.clearMeasures(UPDATE_MEASURE);
        performance.measure(UPDATE_MEASURE, { start: started });
      },
      destroy() {
        if (restore !== null) clearTimeout(restore);
        panel.destroy();
        setTabCount("matches", null);
      },
    };
  },
};

interface NavigationSlice {
  count: number;
  current: CurrentMatch | null;
  textMode: "text" | "files";
}

export const matchNavigationPanel: Panel<NavigationSlice> = {
  name: "match-navigation",
  select: (state) => ({
    count: state.run.shown.kind === "answer" ? state.run.shown.result.matches.length : 0,
    current: state.currentMatch,
    textMode: state.textMode,
  }),
  mount(host, { store, editors }) {
    const previousButton = host.querySelector<HTMLButtonElement>("#match-prev");
    const nextButton = host.querySelector<HTMLButtonElement>("#match-next");
    const position = host.querySelector<HTMLElement>("#match-pos");
    if (!previousButton || !nextButton || !position) throw new Error("The match navigation is missing a part.");
    previousButton.title = forLinux("Previous match (⇧⌘G)");
    nextButton.title = forLinux("Next match (⌘G)");
    previousButton.setAttribute("aria-keyshortcuts", "Control+Shift+G Shift+F3");
    nextButton.setAttribute("aria-keyshortcuts", "Control+G F3");
    const onPrevious = () => goToMatch(store, editors.text, -1);
    const onNext = () => goToMatch(store, editors.text, 1);
    previousButton.addEventListener("click", onPrevious);
    nextButton.addEventListener("click", onNext);

    let last: NavigationSlice | null = null;
    let wrapShown = false;
    let wrapTimer: number | null = null;
    const draw = () => {
      if (!last) return;
      position.textContent = positionLabel(last.current, last.count, wrapShown);
      position.classList.toggle("idle", last.current === null);
      if (wrapShown && last.current?.wrapped) position.title = WRAP_TOOLTIP;
      else position.removeAttribute("title");
    };
    const stopWrapMark = () => {
      if (wrapTimer !== null) clearTimeout(wrapTimer);
      wrapTimer = null;
    };

    return {
      update(slice, previous) {
        last = slice;
        host.hidden = slice.textMode !== "text";
        previousButton.disabled = nextButton.disabled = slice.count === 0;
        if (slice.current !== previous?.current) {
          // Each step shows its own mark for the whole time, even right after another.
          stopWrapMark();
          wrapShown = slice.current?.wrapped ?? false;
          if (wrapShown) {
            wrapTimer = window.setTimeout(() => {
              wrapTimer = null;
              wrapShown = false;
              draw();
            }, WRAP_MARK_MS);
          }
        }
        draw();
      },
      destroy() {
        stopWrapMark();
        previousButton.removeEventListener("click", onPrevious);
        nextButton.removeEventListener("click", onNext);
      },
    };
  },
};
