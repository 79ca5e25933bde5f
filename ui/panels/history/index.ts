// The history button and its menu: the patterns tried, to search, pick again
// or remove. The popup lives in the overlays; the button is this panel's host.
import { patternHistoryOf } from "../../commands/history";
import { type HistoryEntry, removeEntry } from "../../model/history";
import type { Panel } from "../panel";
import { BUTTON_TOOLTIP } from "./model";
import { HistoryMenu } from "./view";

export const historyPanel: Panel<readonly HistoryEntry[]> = {
  name: "history",
  select: (state) => state.history,
  equal: Object.is,
  mount(host, { store, dispatch, editors }) {
    const overlays = document.getElementById("overlays");
    if (!overlays) throw new Error("The page has no #overlays for the history menu.");
    const history = patternHistoryOf(store);
    if (!history) throw new Error("The pattern history is not set up.");
    host.title = BUTTON_TOOLTIP;
    host.setAttribute("aria-expanded", "false");

    const menu = new HistoryMenu(overlays, host, {
      pick(entry) {
        menu.close();
        history.pick(entry);
        editors.pattern.focus();
      },
      remove: (entry) => dispatch({ type: "historyChanged", history: removeEntry(store.state.history, entry) }),
      clear: () => dispatch({ type: "historyChanged", history: [] }),
    });
    const toggle = () => {
      if (menu.isOpen) {
        menu.close();
        return;
      }
      // What the user has in the pattern now belongs in the list they are about to see.
      void history.record();
      menu.open();
    };
    host.addEventListener("click", toggle);

    return {
      update(entries) {
        menu.setHistory(entries);
      },
      destroy() {
        host.removeEventListener("click", toggle);
        menu.destroy();
      },
    };
  },
};
