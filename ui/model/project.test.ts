import { Text } from "@codemirror/state";
import { beforeAll, describe, expect, it } from "vitest";
import { Catalogue } from "../catalogue";
import { testCore } from "../core/test-core";
import { baselineOf, fingerprint, type FlavorFacts, projectIsEdited, projectText, readProject, snapshotOf, titles } from "./project";
import { defaultState, type SessionState } from "./state";

let flavors: FlavorFacts;
let catalogue: Catalogue;
beforeAll(async () => {
  catalogue = new Catalogue(await testCore());
  flavors = {
    isFlavorId: (value) => catalogue.isFlavorId(value),
    label: (flavor) => catalogue.get(flavor).label,
    hasFlag: (flavor, letter) => catalogue.hasFlag(flavor, letter),
  };
});

const file = (fields: Record<string, unknown>) =>
  JSON.stringify({ format: "quilvex-project", version: 1, flavor: "pcre2", pattern: "a+", flags: "g", text: "aa", ...fields });

describe("reading a project file", () => {
  it.each([
    ["not JSON", "{", "This isn’t a Quilvex project: it isn’t JSON."],
    ["an array", "[]", "This isn’t a Quilvex project."],
    ["another format", JSON.stringify({ format: "other" }), "This isn’t a Quilvex project."],
    ["a newer version", file({ version: 2 }), "This project was saved by a newer Quilvex; update to open it."],
    ["a version as text", file({ version: "1" }), "This Quilvex project is damaged: its version isn’t one Quilvex has written."],
    ["a fractional version", file({ version: 1.5 }), "This Quilvex project is damaged: its version isn’t one Quilvex has written."],
    ["an unknown flavor", file({ flavor: "klingon" }), "This Quilvex project is damaged: its flavor (\"klingon\") isn’t one Quilvex knows."],
    ["no pattern", file({ pattern: undefined }), "This Quilvex project is damaged: it has no pattern, or one too long."],
    ["a pattern too long", file({ pattern: "a".repeat(200_001) }), "This Quilvex project is damaged: it has no pattern, or one too long."],
    ["flags that aren't text", file({ flags: 7 }), "This Quilvex project is damaged: its flags are missing."],
    ["a flag the flavor lacks", file({ flags: "gq" }), "This Quilvex project is damaged: PCRE2 has no flag q."],
    ["two flags it lacks", file({ flags: "qgqy" }), "This Quilvex project is damaged: PCRE2 has no flag q, y."],
    ["a replacement that isn't text", file({ replacement: 1 }), "This Quilvex project is damaged: its replacement isn’t text, or is too long."],
    ["escapes that aren't a boolean", file({ replacementEscapes: "yes" }), "This Quilvex project is damaged: its escapes setting isn’t true or false."],
    ["a text that isn't text", file({ text: ["a"] }), "This Quilvex project is damaged: its text isn’t text, or is too large to open."],
    ["tests that aren't lists", file({ tests: { match: "a", noMatch: [] } }), "This Quilvex project is damaged: its test cases aren’t lists of text."],
    ["one bad chain step", file({ pipeline: [{ kind: "replace", pattern: "a", flags: "g", replacement: "" }, { kind: "sort" }] }), "This Quilvex project is damaged: its pipeline steps aren’t steps Quilvex reads."],
  ])("%s", (_name, text, message) => {
    expect(readProject(text, flavors)).toEqual({ ok: false, message });
  });

  it("reads a whole project, keeping a known web engine and ignoring any other", () => {
    const read = readProject(
      file({ flavor: "javascript", engine: "JavaScriptCore", replacement: "<$&>", replacementEscapes: true, tests: { match: ["a"], noMatch: [] } }),
      flavors,
    );
    expect(read).toEqual({
      ok: true,
      project: {
        engine: "JavaScriptCore",
        workspace: { flavor: "javascript", pattern: "a+", flags: "g", replacement: "<$&>", replacementEscapes: true, text: "aa", tests: { match: ["a"], noMatch: [] } },
      },
    });
    const other = readProject(file({ flavor: "javascript", engine: "Rhino" }), flavors);
    expect(other.ok && other.project.engine).toBeNull();
  });
});

describe("a project's text", () => {
  it("has its fields in order, two-space indents and a final line feed, and reads back to the same workspace", () => {
    let state: SessionState = { ...defaultState("javascript", { pattern: "a(b)", replacement: "$1", text: "ab\nab" }), replace: true };
    state = { ...state, tests: { match: ["ab"], noMatch: ["x"] } };
    const text = projectText(snapshotOf(state, "gi", true), "V8");
    expect(text.endsWith("}\n")).toBe(true);
    expect(Object.keys(JSON.parse(text))).toEqual(["format", "version", "flavor", "engine", "pattern", "flags", "replacement", "text", "tests"]);
    expect(text.split("\n")[1]).toBe('  "format": "quilvex-project",');
    const read = readProject(text, flavors);
    expect(read.ok && projectText(read.project.workspace, read.project.engine)).toBe(text);
  });

  it("names the web engine only for javascript, and leaves out the replacement in Find mode", () => {
    const state = defaultState("pcre2", { pattern: "a", replacement: "b" });
    const fields = JSON.parse(projectText(snapshotOf(state, "g", true), "V8"));
    expect(fields.engine).toBeUndefined();
    expect(fields.replacement).toBeUndefined();
  });
});

describe("an edited project", () => {
  const saved = (state: SessionState): SessionState => ({
    ...state,
    project: { name: "p.quilvex", path: "/tmp/p.quilvex", baseline: baselineOf(state.docs, fingerprint(state, "g")) },
  });

  it("is not edited once the pattern is typed back as it was, and is after a chain step changes", () => {
    const state = saved(defaultState("javascript", { pattern: "abc", text: "t" }));
    const edited = { ...state, docs: { ...state.docs, pattern: Text.of(["abcd"]) } };
    expect(projectIsEdited(edited, "g")).toBe(true);
    expect(titles(edited, "g")).toEqual({ document: "p.quilvex — Edited", element: "p.quilvex · Edited" });
    const typedBack = { ...state, docs: { ...state.docs, pattern: Text.of(["abc"]) } };
    expect(projectIsEdited(typedBack, "g")).toBe(false);
    const step = { kind: "replace" as const, pattern: "a", flags: "g", replacement: "b" };
    expect(projectIsEdited({ ...state, pipeline: [step] }, "g")).toBe(true);
    expect(projectIsEdited({ ...state, pipeline: [] }, "g")).toBe(false);
  });

  it("counts the replacement only in Replace mode, and a project without a baseline is edited", () => {
    const state = saved(defaultState("javascript", { pattern: "a", replacement: "x" }));
    const changed = { ...state, docs: { ...state.docs, replacement: Text.of(["y"]) } };
    expect(projectIsEdited(changed, "g")).toBe(false);
    expect(projectIsEdited({ ...changed, replace: true }, "g")).toBe(true);
    expect(projectIsEdited({ ...state, project: { name: "p", baseline: null } }, "g")).toBe(true);
    expect(titles(defaultState("javascript", { pattern: "" }), "g")).toEqual({ document: "Quilvex", element: null });
  });
});
