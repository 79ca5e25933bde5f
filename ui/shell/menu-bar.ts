// The desktop window's menu bar. The page describes it and the host draws it;
// a chosen item comes back as the `menu` event with its id. Items whose feature
// isn't built yet are shown, disabled, so the menus keep their final shape.
import { invoke, listen } from "./bridge";

export type MenuItem =
  | { type: "separator" }
  | { type: "native"; action: "cut" | "copy" | "paste" | "select_all" }
  | { type: "submenu"; label: string; items: MenuItem[] }
  | { type: "item"; id: string; label: string; accelerator?: string; enabled: boolean };

export interface Menu {
  label: string;
  items: MenuItem[];
}

/** What the page can do from the menu today, by item id. */
export type MenuActions = Partial<Record<string, () => void>>;

const separator: MenuItem = { type: "separator" };

function item(id: string, label: string, actions: MenuActions, accelerator?: string): MenuItem {
  return { type: "item", id, label, accelerator, enabled: actions[id] !== undefined };
}

/** The menu bar as it stands with the given actions available. */
export function menuBar(actions: MenuActions, recent: readonly { id: string; label: string }[] = []): Menu[] {
  const recentItems: MenuItem[] = recent.map((entry) => item(entry.id, entry.label, actions));
  if (recentItems.length > 0) recentItems.push(separator);
  recentItems.push(item("clear-recent", "Clear Menu", recent.length > 0 ? actions : {}));
  return [
    {
      label: "File",
      items: [
        item("new", "New", actions, "CmdOrCtrl+N"),
        item("open-project", "Open Project…", actions, "Alt+CmdOrCtrl+O"),
        { type: "submenu", label: "Open Recent", items: recentItems },
        separator,
        item("open-text-file", "Open Text File…", actions, "CmdOrCtrl+O"),
        item("open-folder", "Open Folder…", actions, "Shift+CmdOrCtrl+O"),
        separator,
        item("save-project", "Save Project", actions, "CmdOrCtrl+S"),
        item("save-project-as", "Save Project As…", actions, "Shift+CmdOrCtrl+S"),
        separator,
        item("share", "Share…", actions),
        separator,
        item("quit", "Quit", actions, "CmdOrCtrl+Q"),
      ],
    },
    {
      label: "Edit",
      items: [
        { type: "native", action: "cut" },
        { type: "native", action: "copy" },
        { type: "native", action: "paste" },
        { type: "native", action: "select_all" },
        separator,
        item("settings", "Settings…", actions, "CmdOrCtrl+Comma"),
      ],
    },
    {
      label: "View",
      items: [
        item("next-match", "Next Match", actions, "CmdOrCtrl+G"),
        item("previous-match", "Previous Match", actions, "Shift+CmdOrCtrl+G"),
        separator,
        item("toggle-side", "Fold or Unfold Side Panel", actions, "CmdOrCtrl+Backslash"),
        separator,
        item("full-screen", "Full Screen", actions, "F11"),
      ],
    },
    {
      label: "Help",
      items: [
        item("help", "Quilvex Help", actions, "F1"),
        separator,
        item("check-javascript", "Check the JavaScript Engine…", actions),
        separator,
        item("about", "About Quilvex", actions),
      ],
    },
  ];
}

/** The menu bar as the desktop window shows it; `rebuild` draws it anew (the recent list changed). */
export interface InstalledMenuBar {
  rebuild(recent: readonly { id: string; label: string }[]): Promise<void>;
}

/**
 * Builds the menu bar in the desktop window and routes chosen items to
 * `actions`; the recent entries' ids are looked up in `actions` too.
 */
export function installMenuBar(actions: MenuActions): InstalledMenuBar {
  listen("menu", (payload) => {
    const id = (payload as { id?: unknown } | null)?.id;
    if (typeof id === "string") actions[id]?.();
  });
  return {
    async rebuild(recent) {
      try {
        await invoke("set_menu", { menus: menuBar(actions, recent) });
      } catch (error) {
        console.error("Couldn’t set up the menu bar", error);
      }
    },
  };
}

/** The actions the window itself offers. */
export function windowActions(): MenuActions {
  return {
    quit: () => void invoke("quit"),
    "full-screen": () =>
      void invoke<boolean>("is_fullscreen").then((full) => invoke("set_fullscreen", { fullscreen: !full })),
  };
}
