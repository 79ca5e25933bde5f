import { describe, expect, it } from "vitest";
import { DEFAULT_SETTINGS, DEFAULT_SKIP_FOLDERS, readSettings } from "../../model/settings";
import {
  type ChoiceRow,
  choiceAction,
  choiceValue,
  listEdited,
  offersReset,
  readSettingsTab,
  type SettingsTab,
  settingsRows,
  shownTab,
  tabAfterKey,
  visibleTabs,
} from "./model";

const keysOf = (updatesOffered: boolean, emacsVersion: string | null) =>
  settingsRows({ updatesOffered, emacsVersion }).map((row) => `${row.tab}:${row.key}`);

describe("rows and tabs", () => {
  it("shows the Updates row only when updates are offered, and the Emacs row only with an installed Emacs", () => {
    expect(keysOf(false, null)).toEqual([
      "general:theme",
      "general:textSize",
      "general:side",
      "general:suggestions",
      "flavors:flavorSwitch",
      "files:skipFolders",
      "files:skipFileTypes",
    ]);
    const all = keysOf(true, "30.1");
    expect(all).toContain("general:updateChecks");
    expect(all.indexOf("flavors:emacsEngine")).toBe(all.indexOf("flavors:flavorSwitch") + 1);
  });

  it("names the installed Emacs's version in the Emacs row", () => {
    const row = settingsRows({ updatesOffered: false, emacsVersion: "29.4" }).find((r) => r.key === "emacsEngine") as ChoiceRow;
    expect(row.choices).toEqual([
      { value: "installed", text: "The installed Emacs 29.4" },
      { value: "own", text: "Emacs*, Quilvex’s own" },
    ]);
  });

  it("hides a tab without a visible row", () => {
    const rows = settingsRows({ updatesOffered: false, emacsVersion: null });
    expect(visibleTabs(rows)).toEqual(["general", "flavors", "files"]);
    expect(visibleTabs(rows.filter((row) => row.tab !== "flavors"))).toEqual(["general", "files"]);
  });

  it.each([
    ["files", "files"],
    ["general", "general"],
    [null, "general"],
    ["Files", "general"],
    ["advanced", "general"],
  ])("reads the stored tab %j as %s", (raw, tab) => {
    expect(readSettingsTab(raw)).toBe(tab);
  });

  it("shows the stored tab only while it is visible", () => {
    expect(shownTab("flavors", ["general", "flavors"])).toBe("flavors");
    expect(shownTab("flavors", ["general", "files"])).toBe("general");
    expect(shownTab("general", [])).toBeNull();
  });
});

describe("tabAfterKey", () => {
  const all: SettingsTab[] = ["general", "flavors", "files"];
  it.each([
    ["ArrowRight", "general", all, "flavors"],
    ["ArrowRight", "files", all, "general"],
    ["ArrowLeft", "general", all, "files"],
    ["ArrowLeft", "flavors", all, "general"],
    ["Home", "files", all, "general"],
    ["End", "general", all, "files"],
    // A hidden tab is skipped.
    ["ArrowRight", "general", ["general", "files"], "files"],
    ["ArrowRight", "general", ["general"], "general"],
    ["ArrowDown", "general", all, null],
    ["Tab", "general", all, null],
  ] as const)("%s on %s moves to %s", (key, current, tabs, expected) => {
    expect(tabAfterKey(key, current, tabs)).toBe(expected);
  });
});

describe("choices", () => {
  const rows = settingsRows({ updatesOffered: true, emacsVersion: "30.1" });
  const row = (key: string) => rows.find((r) => r.key === key) as ChoiceRow;

  it("offers only values the stored settings read back", () => {
    for (const r of rows) {
      if (r.kind !== "choice" || r.key === "theme") continue;
      for (const { value } of r.choices) {
        expect(choiceAction(r, value)).toEqual({ type: "settingsChanged", settings: { [r.key]: value } });
        expect(readSettings(JSON.stringify({ [r.key]: value }))[r.key]).toBe(value);
      }
    }
  });

  it("sets the theme, not a setting, from the Theme row", () => {
    expect(choiceAction(row("theme"), "dark")).toEqual({ type: "themeSet", theme: "dark" });
    expect(choiceValue("theme", DEFAULT_SETTINGS, "light")).toBe("light");
  });

  it("ignores a value the row does not offer", () => {
    expect(choiceAction(row("textSize"), "huge")).toBeNull();
    expect(choiceAction(row("theme"), "sepia")).toBeNull();
  });

  it("shows the current value of a setting", () => {
    expect(choiceValue("side", { ...DEFAULT_SETTINGS, side: "below" }, "system")).toBe("below");
  });
});

describe("lists", () => {
  it("changes the setting only when the normalised list differs", () => {
    const typed = `${DEFAULT_SKIP_FOLDERS.join("/\n")}\n\n`;
    expect(listEdited("skipFolders", typed, DEFAULT_SKIP_FOLDERS)).toEqual({ list: [...DEFAULT_SKIP_FOLDERS], action: null });
    expect(listEdited("skipFolders", "out/\nout\n", DEFAULT_SKIP_FOLDERS).action).toEqual({
      type: "settingsChanged",
      settings: { skipFolders: ["out"] },
    });
  });

  it("keeps an emptied list empty", () => {
    expect(listEdited("skipFileTypes", "  \n", ["*.exe"]).action).toEqual({
      type: "settingsChanged",
      settings: { skipFileTypes: [] },
    });
  });

  it("offers Reset only while a list differs from its default", () => {
    expect(offersReset("skipFolders", DEFAULT_SKIP_FOLDERS)).toBe(false);
    expect(offersReset("skipFolders", [...DEFAULT_SKIP_FOLDERS].reverse())).toBe(true);
    expect(offersReset("skipFileTypes", DEFAULT_SKIP_FOLDERS)).toBe(true);
  });
});
