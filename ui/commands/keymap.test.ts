import { describe, expect, it } from "vitest";
import { actionFor, type KeyPress } from "./keymap";

const press = (key: string, mods: Partial<KeyPress> = {}): KeyPress => ({
  key,
  code: key.length === 1 ? `Key${key.toUpperCase()}` : key,
  ctrlKey: false,
  metaKey: false,
  shiftKey: false,
  altKey: false,
  inField: false,
  filesMode: false,
  ...mods,
});

describe("the keyboard map", () => {
  it.each<[string, KeyPress, string | null]>([
    ["Ctrl+N is New", press("n", { ctrlKey: true }), "startOver"],
    ["Meta counts as Ctrl", press("n", { metaKey: true }), "startOver"],
    ["Alt+Ctrl+N is nothing", press("n", { ctrlKey: true, altKey: true }), null],
    ["Ctrl+Z outside the fields undoes", press("z", { ctrlKey: true }), "undo"],
    ["Shift+Ctrl+Z outside the fields redoes (the key reads Z)", press("Z", { ctrlKey: true, shiftKey: true }), "redo"],
    ["Ctrl+Z in an editor is the editor's", press("z", { ctrlKey: true, inField: true }), null],
    ["Ctrl+S saves", press("s", { ctrlKey: true }), "save"],
    ["Shift+Ctrl+S saves as", press("S", { ctrlKey: true, shiftKey: true }), "saveAs"],
    ["Ctrl+O opens a text file", press("o", { ctrlKey: true }), "openTextFile"],
    ["Shift+Ctrl+O opens a folder", press("O", { ctrlKey: true, shiftKey: true }), "openFolder"],
    ["Ctrl+O in Files mode opens a folder", press("o", { ctrlKey: true, filesMode: true }), "openFolder"],
    ["Alt+Ctrl+O opens a project", press("o", { ctrlKey: true, altKey: true }), "openProject"],
    ["Alt+Ctrl+O by the key's position, whatever Alt made of it", press("ø", { ctrlKey: true, altKey: true, code: "KeyO" }), "openProject"],
    ["Ctrl+\\ folds the side panel", press("\\", { ctrlKey: true }), "toggleSide"],
    ["Ctrl+G is the next match", press("g", { ctrlKey: true }), "nextMatch"],
    ["Shift+F3 is the previous match", press("F3", { shiftKey: true }), "previousMatch"],
    ["a plain letter is nothing", press("n"), null],
  ])("%s", (_name, key, action) => {
    expect(actionFor(key)).toBe(action);
  });
});
