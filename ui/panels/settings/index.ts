// The settings dialog as a panel: mounted into the page's overlays, opened
// from the top bar's Settings button or by `openSettings`. Choices apply at
// once; lists when their text area loses the focus.
import { readKey, writeKey } from "../../model/persist";
import { SETTINGS_TAB_KEY } from "../../model/settings";
import type { Panel } from "../panel";
import { installedEmacsVersion } from "./emacs";
import { onRowEnvironment, setOpener, showEmacsRow } from "./hooks";
import { readSettingsTab } from "./model";
import { SettingsDialog, type SettingsSlice } from "./view";

export { openSettings, showEmacsRow, showUpdatesRow } from "./hooks";

function pageStorage(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

export const settingsPanel: Panel<SettingsSlice> = {
  name: "settings",
  select: (state) => ({ settings: state.settings, theme: state.theme }),
  mount(host, { dispatch, inApp }) {
    const storage = pageStorage();
    const dialog = new SettingsDialog(host, {
      dispatch,
      storedTab: () => readSettingsTab(readKey(storage, SETTINGS_TAB_KEY)),
      storeTab: (tab) => writeKey(storage, SETTINGS_TAB_KEY, tab),
    });
    const open = () => dialog.open();
    const button = host.ownerDocument.getElementById("settings-button");
    button?.addEventListener("click", open);
    const stops = [onRowEnvironment((environment) => dialog.setEnvironment(environment)), setOpener(open)];
    void installedEmacsVersion(inApp).then(showEmacsRow);
    return {
      update: (slice) => dialog.update(slice),
      destroy() {
        button?.removeEventListener("click", open);
        stops.forEach((stop) => stop());
        dialog.destroy();
      },
    };
  },
};
