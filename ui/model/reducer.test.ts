// The workspace's rules as the store applies them, with the real core for
// what flavors read.
import { Text } from "@codemirror/state";
import { beforeAll, describe, expect, it } from "vitest";
import { PatternAnalysis } from "../analysis/pattern";
import { Catalogue } from "../catalogue";
import { testCore } from "../core/test-core";
import type { RunResult } from "../run/protocol";
import type { Action } from "./actions";
import { readStoredWorkspace } from "./persist";
import { createReducer } from "./reducer";
import { stateFromStored } from "./saver";
import { readSettings } from "./settings";
import { defaultState, type SessionState } from "./state";

let reduce: (state: SessionState, action: Action) => SessionState;
let catalogue: Catalogue;

beforeAll(async () => {
  const core = await testCore();
  catalogue = new Catalogue(core);
  const analysis = new PatternAnalysis(core);
  reduce = createReducer({
    isPomskyFlavor: (flavor) => catalogue.isPomskyFlavor(flavor),
    effectiveFlags: (flavor, selected) => catalogue.effectiveFlags(flavor, selected),
    parsesCleanly: (flavor, pattern, flags) => analysis.parsesCleanly(flavor, pattern, flags),
  });
});

const run = (...actions: Action[]) => (state: SessionState) => actions.reduce(reduce, state);
const typed = (pattern: string): Action => ({ type: "documentChanged", field: "pattern", doc: Text.of([pattern]), origin: "typed" });
const ok = (id: number, n = 1): RunResult => ({
  id,
  ok: true,
  matches: Array.from({ length: n }, (_, i) => ({ start: i, end: i + 1, groups: [] })),
  truncated: false,
  elapsed: 1,
});
const planned = (id: number): Action => ({ type: "runPlanned", id, outcome: "run", marks: [] });

describe("the typing grace", () => {
  it("holds an engine error back while typing, keeps the old results greyed, and clears them when it ends", () => {
    let state = run(planned(1), { type: "runAnswered", result: ok(1, 2) })(defaultState("javascript", { pattern: "a" }));
    state = run(typed("a("), planned(2), { type: "runAnswered", result: { id: 2, ok: false, error: "Unterminated group" } })(state);
    expect(state.grace.on).toBe(true);
    expect(state.run.engineError).toBe("Unterminated group");
    expect(state.run.shown.kind).toBe("answer");

    // A timer of an earlier spell of typing ends nothing.
    expect(reduce(state, { type: "graceEnded", seq: state.grace.seq - 1 })).toBe(state);
    state = reduce(state, { type: "graceEnded", seq: state.grace.seq });
    expect(state.grace.on).toBe(false);
    expect(state.run.shown.kind).toBe("none");
  });

  it("ends at once for a paste, and the error shows without the old results", () => {
    let state = run(typed("a"), planned(1), { type: "runAnswered", result: ok(1) })(defaultState("javascript", { pattern: "" }));
    expect(state.grace.on).toBe(true);
    state = run(
      { type: "documentChanged", field: "pattern", doc: Text.of(["a("]), origin: "user" },
      planned(2),
      { type: "runAnswered", result: { id: 2, ok: false, error: "bad" } },
    )(state);
    expect(state.grace.on).toBe(false);
    expect(state.run.shown.kind).toBe("none");
  });

  it("is ended by a stopped run, which clears the results", () => {
    const state = run(planned(1), { type: "runAnswered", result: ok(1) }, typed("(a+)+$"), planned(2), {
      type: "runStopped",
      id: 2,
      message: "Stopped after 2 s. The pattern may be backtracking catastrophically.",
    })(defaultState("javascript", { pattern: "" }));
    expect(state.grace.on).toBe(false);
    expect(state.run).toMatchObject({ engineError: "Stopped after 2 s. The pattern may be backtracking catastrophically.", shown: { kind: "none" } });
  });
});

describe("stale answers", () => {
  it.each<[string, Action[], number | null]>([
    ["the latest answer is applied", [planned(1), { type: "runAnswered", result: ok(1, 3) }], 3],
    ["an answer to an older run is dropped", [planned(1), planned(2), { type: "runAnswered", result: ok(1, 3) }], null],
    ["an answer after the pattern was emptied is dropped", [planned(1), { type: "runPlanned", id: 2, outcome: "empty", marks: [] }, { type: "runAnswered", result: ok(1) }], 0],
    ["a time-out of an older run changes nothing", [planned(1), { type: "runAnswered", result: ok(1, 2) }, planned(2), { type: "runStopped", id: 1, message: "x" }], 2],
  ])("%s", (_name, actions, matches) => {
    const state = run(...actions)(defaultState("javascript", { pattern: "a" }));
    const shown = state.run.shown;
    const count = shown.kind === "answer" ? shown.result.matches.length : shown.kind === "empty" ? 0 : null;
    expect(count).toBe(matches);
  });

  it("shows an engine loading only for the latest run", () => {
    const state = run(planned(1), planned(2), { type: "runLoading", id: 1, label: "PCRE2" })(defaultState("pcre2", { pattern: "a" }));
    expect(state.run.loading).toBeNull();
    expect(reduce(state, { type: "runLoading", id: 2, label: "PCRE2" }).run.loading).toBe("PCRE2");
  });
});

describe("choosing a flavor", () => {
  it.each([
    ["a pattern both read stays the pattern's", "a+", "pcre2", "javascript"],
    ["a pattern only the new flavor reads becomes its", "a++", "pcre2", "pcre2"],
    ["a pattern neither reads stays", "a(", "pcre2", "javascript"],
    ["a Pomsky flavor never adopts", "a++", "pomsky-pcre2", "javascript"],
  ])("%s", (_name, pattern, flavor, patternFlavor) => {
    const state = reduce(defaultState("javascript", { pattern }), { type: "flavorChosen", flavor });
    expect(state.flavor).toBe(flavor);
    expect(state.patternFlavor).toBe(patternFlavor);
  });

  it("a user edit makes the pattern the current flavor's", () => {
    const state = run({ type: "flavorChosen", flavor: "pcre2" }, typed("a+b"))(defaultState("javascript", { pattern: "a+" }));
    expect(state.patternFlavor).toBe("pcre2");
  });

  it("u and v turn each other off in JavaScript only", () => {
    const toggle = (letter: string): Action => ({ type: "flagToggled", letter });
    expect(run(toggle("u"), toggle("v"))(defaultState("javascript", { pattern: "" })).selected).toBe("gv");
    expect(run(toggle("u"), toggle("v"), toggle("v"))(defaultState("javascript", { pattern: "" })).selected).toBe("g");
  });
});

describe("the start", () => {
  it("a stored flavor no catalogue knows starts as javascript with its pattern", () => {
    const stored = readStoredWorkspace(JSON.stringify({ flavor: "klingon", pattern: "qa(pla)+", flags: "gi" }), (v) =>
      catalogue.isFlavorId(v),
    );
    const state = stateFromStored(stored, readSettings(null));
    expect(state.flavor).toBe("javascript");
    expect(state.docs.pattern.toString()).toBe("qa(pla)+");
    expect(state.selected).toBe("gi");
  });
});
