import { describe, expect, it } from "vitest";
import type { Commands } from "../commands/commands";
import { menuBar, type MenuItem } from "../shell/menu-bar";
import { keyActions, menuActions } from "./menu";

describe("the menu bar as the page builds it", () => {
  it("enables every item whose feature exists today, and no other", () => {
    const commands = { clearRecent: () => {} } as unknown as Commands;
    const keys = keyActions(commands, { nextMatch: () => {}, previousMatch: () => {}, settings: () => {} });
    const items = (list: MenuItem[]): [string, boolean][] =>
      list.flatMap((item) =>
        item.type === "item" ? [[item.id, item.enabled] as [string, boolean]] : item.type === "submenu" ? items(item.items) : [],
      );
    const states = Object.fromEntries(menuBar(menuActions(keys, commands, () => {})).flatMap((menu) => items(menu.items)));
    expect(states).toEqual({
      new: true,
      "open-project": true,
      "clear-recent": false, // nothing in the recent list yet
      "open-text-file": true,
      "open-folder": false, // searching a folder isn't built yet
      "save-project": true,
      "save-project-as": true,
      share: true,
      quit: true,
      settings: true,
      "next-match": true,
      "previous-match": true,
      "toggle-side": true,
      "full-screen": true,
      help: false, // the help isn't built yet
      "check-javascript": false, // nor the engine's self-check
      about: false, // nor the about dialog
    });
  });
});
