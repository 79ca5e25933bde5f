import { describe, expect, it } from "vitest";
import { type MenuItem, menuBar } from "./menu-bar";

const shape = (items: MenuItem[]) =>
  items.map((i) =>
    i.type === "separator" ? "—" : i.type === "native" ? i.action : i.type === "submenu" ? `${i.label} ▸` : i.label,
  );

describe("menuBar", () => {
  it("has the four menus with their items and separators in order", () => {
    const menus = menuBar({});
    expect(menus.map((m) => m.label)).toEqual(["File", "Edit", "View", "Help"]);
    expect(shape(menus[0].items)).toEqual([
      "New", "Open Project…", "Open Recent ▸", "—", "Open Text File…", "Open Folder…", "—",
      "Save Project", "Save Project As…", "—", "Share…", "—", "Quit",
    ]);
    expect(shape(menus[1].items)).toEqual(["cut", "copy", "paste", "select_all", "—", "Settings…"]);
    expect(shape(menus[2].items)).toEqual([
      "Next Match", "Previous Match", "—", "Fold or Unfold Side Panel", "—", "Full Screen",
    ]);
    expect(shape(menus[3].items)).toEqual(["Quilvex Help", "—", "Check the JavaScript Engine…", "—", "About Quilvex"]);
  });

  it("enables exactly the items that have an action", () => {
    const items = menuBar({ quit: () => {} }).flatMap((m) => m.items);
    const enabled = items.filter((i) => i.type === "item" && i.enabled).map((i) => (i as { id: string }).id);
    expect(enabled).toEqual(["quit"]);
  });

  it("lists recent entries before a separator and an enabled Clear Menu", () => {
    const recent = menuBar({ "clear-recent": () => {} }, [{ id: "recent-0", label: "a.txt" }]);
    const submenu = recent[0].items[2];
    expect(submenu.type === "submenu" && shape(submenu.items)).toEqual(["a.txt", "—", "Clear Menu"]);
    const empty = menuBar({ "clear-recent": () => {} })[0].items[2];
    expect(empty.type === "submenu" && empty.items).toEqual([
      { type: "item", id: "clear-recent", label: "Clear Menu", accelerator: undefined, enabled: false },
    ]);
  });
});
