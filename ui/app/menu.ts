// The desktop window's menu bar and the page's keys, both bound to the
// workspace's commands. Items whose feature isn't built yet have no action
// and show disabled.
import type { Commands } from "../commands/commands";
import { installKeymap, type KeyActions } from "../commands/keymap";
import { recentLabel } from "../model/recent";
import { goToMatch } from "../panels/matches/navigation";
import { installMenuBar, type MenuActions, windowActions } from "../shell/menu-bar";
import type { App } from "./app";

/** The keys' actions, shared by the menu's items where both exist. */
export function keyActions(commands: Commands, extra: Partial<KeyActions> = {}): KeyActions {
  return {
    startOver: () => void commands.startOver(),
    undo: () => commands.undo(),
    redo: () => commands.redo(),
    toggleSide: () => commands.toggleSide(),
    save: () => void commands.project.save(false),
    saveAs: () => void commands.project.save(true),
    openTextFile: () => void commands.openWithDialog(false),
    openProject: () => void commands.openWithDialog(true),
    ...extra,
  };
}

/**
 * The menu bar's actions by item id: an item is enabled exactly when the
 * feature behind it exists (its action is here).
 */
export function menuActions(
  keys: KeyActions,
  commands: Pick<Commands, "clearRecent">,
  share: () => void,
): MenuActions {
  return {
    ...windowActions(),
    new: keys.startOver,
    "open-project": keys.openProject,
    "open-text-file": keys.openTextFile,
    "open-folder": keys.openFolder,
    "save-project": keys.save,
    "save-project-as": keys.saveAs,
    "next-match": keys.nextMatch,
    "previous-match": keys.previousMatch,
    "toggle-side": keys.toggleSide,
    settings: keys.settings,
    "clear-recent": () => commands.clearRecent(),
    share,
  };
}

/** Binds the keys, and in the desktop window the menu bar; returns what unbinds the keys. */
export function bindCommands(app: App, inDesktop: boolean, extra: Partial<KeyActions> = {}): () => void {
  const keys = keyActions(app.commands, {
    nextMatch: () => goToMatch(app.store, app.editors.text, 1),
    previousMatch: () => goToMatch(app.store, app.editors.text, -1),
    ...extra,
  });
  const stopKeys = installKeymap(window, keys, () => app.store.state.textMode === "files");
  if (!inDesktop) return stopKeys;

  const actions = menuActions(keys, app.commands, () => app.sharing.openDialog());
  const menu = installMenuBar(actions);
  const stopMenu = app.store.subscribe(
    (state) => state.recent,
    (recent) => {
      for (const id of Object.keys(actions)) if (id.startsWith("recent:")) delete actions[id];
      const items = recent.map((entry, index) => {
        const id = `recent:${index}`;
        actions[id] = () => void app.commands.openRecent(entry.path);
        return { id, label: recentLabel(entry) };
      });
      void menu.rebuild(items);
    },
    { equal: Object.is, immediately: true },
  );
  return () => {
    stopKeys();
    stopMenu();
  };
}
