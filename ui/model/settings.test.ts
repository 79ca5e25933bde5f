import { describe, expect, it } from "vitest";
import {
  DEFAULT_SETTINGS,
  DEFAULT_SKIP_FILE_TYPES,
  DEFAULT_SKIP_FOLDERS,
  normaliseList,
  readSettings,
  readTheme,
} from "./settings";

describe("readSettings", () => {
  it.each([
    ["nothing stored", null],
    ["not JSON", "{textSize"],
    ["an array", '["large"]'],
    ["a string", '"large"'],
  ])("gives every default for %s", (_why, raw) => {
    expect(readSettings(raw)).toEqual(DEFAULT_SETTINGS);
  });

  it("falls back key by key: a bad text size goes, a good side stays", () => {
    const settings = readSettings(JSON.stringify({ textSize: "huge", side: "below" }));
    expect(settings).toEqual({ ...DEFAULT_SETTINGS, side: "below" });
  });

  it("keeps every valid value and drops only the invalid ones", () => {
    const stored = {
      textSize: "larger",
      side: 1,
      flavorSwitch: "keep",
      skipFolders: ["a", 2],
      skipFileTypes: ["*.tmp"],
      emacsEngine: "own",
      suggestions: "maybe",
      updateChecks: "off",
    };
    expect(readSettings(JSON.stringify(stored))).toEqual({
      ...DEFAULT_SETTINGS,
      textSize: "larger",
      flavorSwitch: "keep",
      skipFileTypes: ["*.tmp"],
      emacsEngine: "own",
      updateChecks: "off",
    });
  });

  it.each([
    ["more than 200 folders", "skipFolders", Array.from({ length: 201 }, (_, i) => `f${i}`)],
    ["a folder name over 200 characters", "skipFolders", ["x".repeat(201)]],
    ["more than 500 file types", "skipFileTypes", Array.from({ length: 501 }, (_, i) => `*.${i}`)],
  ])("refuses a list with %s", (_why, key, list) => {
    const settings = readSettings(JSON.stringify({ [key]: list }));
    expect(settings.skipFolders).toEqual(DEFAULT_SKIP_FOLDERS);
    expect(settings.skipFileTypes).toEqual(DEFAULT_SKIP_FILE_TYPES);
  });

  it("reads the older default file types, without the two backup patterns, as today's", () => {
    const older = DEFAULT_SKIP_FILE_TYPES.slice(2);
    expect(readSettings(JSON.stringify({ skipFileTypes: older })).skipFileTypes).toEqual(DEFAULT_SKIP_FILE_TYPES);
    // Only that exact list: one the user shortened further is theirs.
    const shorter = older.slice(1);
    expect(readSettings(JSON.stringify({ skipFileTypes: shorter })).skipFileTypes).toEqual(shorter);
  });
});

describe("normaliseList", () => {
  it.each([
    ["trims entries and drops empty lines", "skipFileTypes", "  *.log \n\n\t\n*.tmp", ["*.log", "*.tmp"]],
    ["keeps the first of duplicates", "skipFileTypes", "*.a\n*.b\n*.a", ["*.a", "*.b"]],
    ["strips trailing slashes from folders", "skipFolders", "build/\nout//\n node_modules/ ", ["build", "out", "node_modules"]],
    ["trims what a stripped slash leaves", "skipFolders", "name /", ["name"]],
    ["keeps trailing slashes in file types", "skipFileTypes", "odd/", ["odd/"]],
    ["treats a folder that is only slashes as empty", "skipFolders", "/\n//", []],
    ["counts duplicates after normalising", "skipFolders", "dist\ndist/\n dist", ["dist"]],
    ["splits on every kind of line break", "skipFolders", "a\r\nb\rc", ["a", "b", "c"]],
  ] as const)("%s", (_why, kind, text, expected) => {
    expect(normaliseList(text, kind)).toEqual(expected);
  });

  it("keeps at most the number of entries a stored list may hold", () => {
    const text = Array.from({ length: 250 }, (_, i) => `f${i}`).join("\n");
    const list = normaliseList(text, "skipFolders");
    expect(list).toHaveLength(200);
    expect(readSettings(JSON.stringify({ skipFolders: list })).skipFolders).toEqual(list);
  });
});

describe("readTheme", () => {
  it.each([
    ["light", "light"],
    ["dark", "dark"],
    [null, "system"],
    ["system", "system"],
    ['"dark"', "system"],
    ["Dark", "system"],
  ])("reads %j as %s", (raw, theme) => {
    expect(readTheme(raw)).toBe(theme);
  });
});
