import { Text } from "@codemirror/state";
import { describe, expect, it } from "vitest";
import type { Action } from "../../model/actions";
import type { Tests } from "../../model/documents";
import { createReducer } from "../../model/reducer";
import { defaultState, type SessionState } from "../../model/state";
import { Store } from "../../model/store";
import type { RunSuccess } from "../../run/protocol";
import { FakeTimers, fakeWorkers } from "../../testing/fakes";
import { DETAIL_RUN_LIMIT_MS, TestDetailRuns } from "./detail-runs";

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

const TESTS: Tests = {
  match: ["ab", "zz", "cd", "ef"],
  noMatch: ["x"],
  details: [{ groups: { 1: "a" } }, { groups: { 1: "z" } }, { whole: true }, { replaced: "E" }],
};

function setUp(state: Partial<SessionState> = {}) {
  const store = new Store<SessionState, Action>(
    createReducer({ isPomskyFlavor: () => false, effectiveFlags: (_f, s) => s, parsesCleanly: () => true }),
    { ...defaultState("pcre2", { pattern: "(.)(.)" }), tests: TESTS, ...state },
  );
  const { workers, make } = fakeWorkers();
  const timers = new FakeTimers();
  const runs = new TestDetailRuns({
    store,
    makeClient: make,
    timers,
    currentRun: (s) => ({ flavor: "pcre2", source: s.docs.pattern.toString(), flags: s.selected }),
  });
  let id = 0;
  /** Shows an answer of the main run; "zz" never matched. */
  const answer = () => {
    id++;
    store.dispatch({ type: "runPlanned", id, outcome: "run", marks: [] });
    const outcomes = [{ start: 0, end: 2 }, null, { start: 0, end: 1 }, { start: 0, end: 2 }, null];
    store.dispatch({ type: "runAnswered", result: { id, ok: true, matches: [], truncated: false, elapsed: 1, tests: outcomes } });
    const shown = store.state.run.shown;
    if (shown.kind !== "answer") throw new Error("not shown");
    return shown.result;
  };
  const reply = (worker: number, result: Omit<RunSuccess, "ok" | "truncated" | "elapsed">) => {
    const posted = workers[worker].posted.at(-1)!;
    workers[worker].answer({ id: posted.id, ok: true, truncated: false, elapsed: 1, ...result });
  };
  return { store, workers, timers, runs, answer, reply };
}

describe("TestDetailRuns", () => {
  it("runs each matched string with group or replacement expectations alone, one after another", async () => {
    const { store, workers, answer, reply } = setUp({ replace: true, docs: { ...defaultState("pcre2", { pattern: "(.)(.)" }).docs, replacement: Text.of(["<$1>"]) } });
    const shown = answer();
    await flush();
    expect(workers[0].posted.map((r) => [r.text, r.source, r.flags, r.replacement])).toEqual([["ab", "(.)(.)", "g", "<$1>"]]);
    expect(workers[0].posted[0]).not.toHaveProperty("tests");

    reply(0, { matches: [{ start: 0, end: 2, groups: [{ index: 1, start: 0, end: 1 }] }], replaced: { text: "<a>", spans: [], count: 1 } });
    await flush();
    // "zz" had no match and "cd" asks nothing a run must check: "ef" is next.
    expect(workers[0].posted.map((r) => r.text)).toEqual(["ab", "ef"]);
    reply(0, { matches: [], replaced: { text: "ef", spans: [], count: 0 } });
    await flush();
    expect(store.state.testRuns).toEqual({
      for: shown,
      runs: [
        { match: { start: 0, end: 2, groups: [{ index: 1, start: 0, end: 1 }] }, replaced: "<a>", replaceOn: true },
        undefined,
        undefined,
        { match: null, replaced: "ef", replaceOn: true },
      ],
    });
  });

  it("sends no replacement in Find mode and says Replace was off", async () => {
    const { store, workers, answer, reply } = setUp({ tests: { match: ["ab"], noMatch: [], details: [{ replaced: "x" }] } });
    answer();
    await flush();
    expect(workers[0].posted[0]).not.toHaveProperty("replacement");
    reply(0, { matches: [{ start: 0, end: 2, groups: [] }] });
    await flush();
    expect(store.state.testRuns.runs[0]).toMatchObject({ replaced: null, replaceOn: false });
  });

  it("abandons the older loop when a newer answer comes, and its late result never lands", async () => {
    const { store, workers, answer, reply } = setUp();
    answer();
    await flush();
    const newer = answer();
    await flush();
    // The first worker was thrown away with its run; the newer loop has a fresh one.
    expect(workers[0].terminated).toBe(true);
    reply(0, { matches: [{ start: 0, end: 2, groups: [] }] });
    await flush();
    expect(store.state.testRuns.runs).toEqual([]);
    reply(1, { matches: [{ start: 0, end: 2, groups: [{ index: 1, start: 0, end: 1 }] }] });
    await flush();
    expect(store.state.testRuns.for).toBe(newer);
    expect(store.state.testRuns.runs[0]?.match?.groups).toHaveLength(1);
  });

  it("a result for an answer no longer shown is dropped, and a newer answer starts an empty list", async () => {
    const { store, answer } = setUp();
    const older = answer();
    const run = { match: null, replaced: null, replaceOn: false };
    store.dispatch({ type: "testDetailRan", for: older, index: 0, run });
    expect(store.state.testRuns).toEqual({ for: older, runs: [run] });
    const newer = answer();
    store.dispatch({ type: "testDetailRan", for: older, index: 3, run });
    expect(store.state.testRuns.for).toBe(older);
    store.dispatch({ type: "testDetailRan", for: newer, index: 3, run });
    expect(store.state.testRuns).toEqual({ for: newer, runs: [undefined, undefined, undefined, run] });
  });

  it("counts a run that times out as no match", async () => {
    const { store, timers, answer } = setUp();
    answer();
    await flush();
    timers.advance(DETAIL_RUN_LIMIT_MS);
    await flush();
    expect(store.state.testRuns.runs[0]).toEqual({ match: null, replaced: null, replaceOn: false });
  });

  it("runs nothing for an empty pattern", async () => {
    const { workers, answer } = setUp({ docs: defaultState("pcre2", { pattern: "" }).docs });
    answer();
    await flush();
    expect(workers).toHaveLength(0);
  });
});
