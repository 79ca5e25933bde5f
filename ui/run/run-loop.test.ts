import { describe, expect, it } from "vitest";
import type { Action } from "../model/actions";
import { createReducer } from "../model/reducer";
import { defaultState } from "../model/state";
import type { RunResult } from "../run/protocol";
import { FakeTimers, fakeWorkers } from "../testing/fakes";
import { type PlannedRun, RunLoop, type RunSink, type TextDocument } from "./run-loop";

// The loop's reports go through the store's reducer, which decides which ids
// still count; `answers` and `events` are what it applied.
function setUp() {
  const timers = new FakeTimers();
  const { workers, make } = fakeWorkers();
  const events: string[] = [];
  const answers: RunResult[] = [];
  const reduce = createReducer({
    isPomskyFlavor: () => false,
    effectiveFlags: (_flavor, selected) => selected,
    parsesCleanly: () => true,
  });
  let state = defaultState("javascript", { pattern: "" });
  const apply = (action: Action) => {
    const before = state;
    state = reduce(state, action);
    return state !== before;
  };
  const sink: RunSink = {
    loading: (id, label) => apply({ type: "runLoading", id, label }) && events.push(`loading ${label}`),
    answered: (result) => apply({ type: "runAnswered", result }) && answers.push(result),
    stopped: (id, message) => apply({ type: "runStopped", id, message }) && events.push(`stopped ${message}`),
  };
  const runLoop = new RunLoop({ makeClient: make, timers, labelOf: (f) => f.toUpperCase(), sink });
  // Scheduling as the workspace does: the store hears of every id the loop hands out.
  const loop = {
    schedule(plan: PlannedRun | null, text: TextDocument) {
      const id = runLoop.schedule(plan, text);
      apply({ type: "runPlanned", id, outcome: plan ? "run" : "empty", marks: [] });
      return id;
    },
    get waitingId() {
      return runLoop.waitingId;
    },
    get inFlightId() {
      return runLoop.inFlightId;
    },
  };
  return { loop, timers, workers, events, answers };
}

const plan = (source: string): PlannedRun => ({ flavor: "javascript", source, flags: "g" });
const ok = (id: number): RunResult => ({ id, ok: true, matches: [], truncated: false, elapsed: 1 });

describe("RunLoop", () => {
  it("posts the first of three quick edits and keeps only the third waiting", () => {
    const { loop, workers, answers } = setUp();
    const text = { toString: () => "foo" };
    loop.schedule(plan("a"), text);
    loop.schedule(plan("ab"), text);
    loop.schedule(plan("abc"), text);
    expect(workers[0].posted.map((r) => r.source)).toEqual(["a"]);
    expect(loop.waitingId).toBe(3);

    workers[0].answer(ok(1));
    expect(answers).toEqual([]);
    expect(workers[0].posted.map((r) => r.source)).toEqual(["a", "abc"]);
    expect(loop.inFlightId).toBe(3);

    workers[0].answer(ok(3));
    expect(answers.map((a) => a.id)).toEqual([3]);
    expect(loop.inFlightId).toBeNull();
  });

  it("sends the text only when the document changed", () => {
    const { loop, workers } = setUp();
    const first = { toString: () => "one" };
    loop.schedule(plan("a"), first);
    workers[0].answer(ok(1));
    loop.schedule(plan("b"), first);
    workers[0].answer(ok(2));
    const second = { toString: () => "two" };
    loop.schedule(plan("b"), second);
    expect(workers[0].posted.map((r) => r.text)).toEqual(["one", undefined, "two"]);
  });

  it("drops an answer that is not for the latest run", () => {
    const { loop, workers, answers } = setUp();
    const text = { toString: () => "" };
    loop.schedule(plan("a"), text);
    loop.schedule(null, text); // the pattern was emptied meanwhile
    workers[0].answer(ok(1));
    expect(answers).toEqual([]);
  });

  it("stops a slow run after 2 s, and the next run goes to a fresh worker with the text", () => {
    const { loop, timers, workers, events, answers } = setUp();
    const text = { toString: () => "aaab" };
    loop.schedule(plan("(a+)+$"), text);
    timers.advance(1_999);
    expect(events).toEqual([]);
    timers.advance(1);
    expect(events).toEqual(["stopped Stopped after 2 s. The pattern may be backtracking catastrophically."]);
    expect(workers[0].terminated).toBe(true);

    loop.schedule(plan("a"), text);
    expect(workers).toHaveLength(2);
    expect(workers[1].posted[0].text).toBe("aaab");
    workers[1].answer(ok(2));
    expect(answers.map((a) => a.id)).toEqual([2]);
  });

  it("posts the waiting request instead of reporting a time-out", () => {
    const { loop, timers, workers, events } = setUp();
    const text = { toString: () => "x" };
    loop.schedule(plan("slow"), text);
    loop.schedule(plan("next"), text);
    timers.advance(2_000);
    expect(events).toEqual([]);
    expect(workers[1].posted.map((r) => [r.source, r.text])).toEqual([["next", "x"]]);
  });

  it("waits up to two minutes while an engine loads, then says so", () => {
    const { loop, timers, workers, events } = setUp();
    loop.schedule({ flavor: "pcre2", source: "a", flags: "g" }, { toString: () => "" });
    workers[0].answer({ id: 1, loading: "pcre2" });
    expect(events).toEqual(["loading PCRE2"]);
    timers.advance(119_999);
    expect(events).toHaveLength(1);
    timers.advance(1);
    expect(events[1]).toBe(
      "stopped The PCRE2 engine didn’t load within 2 minutes. Try again, or restart Quilvex.",
    );
  });

  it("gives the run its 2 s again once the engine has loaded", () => {
    const { loop, timers, workers, events, answers } = setUp();
    loop.schedule({ flavor: "pcre2", source: "a", flags: "g" }, { toString: () => "" });
    timers.advance(1_500);
    workers[0].answer({ id: 1, loading: "pcre2" });
    timers.advance(60_000);
    workers[0].answer({ id: 1, loaded: true });
    timers.advance(1_999);
    workers[0].answer(ok(1));
    expect(answers.map((a) => a.id)).toEqual([1]);
    expect(events).toEqual(["loading PCRE2"]);
  });

  it("turns a worker that fails as a whole into an error answer", () => {
    const { loop, workers, answers } = setUp();
    loop.schedule(plan("a"), { toString: () => "" });
    workers[0].events.error("");
    expect(answers).toEqual([{ id: 1, ok: false, error: "The matching engine failed: an unknown error" }]);
  });
});

describe("a worker that dies", () => {
  it("while idle is replaced, so the next run answers from a fresh worker without a time-out", () => {
    const { loop, timers, workers, events, answers } = setUp();
    const text = { toString: () => "abc" };
    loop.schedule(plan("a"), text);
    workers[0].answer(ok(1));
    workers[0].events.error("the worker process ended (status 9)");
    loop.schedule(plan("b"), text);
    expect(workers).toHaveLength(2);
    expect(workers[0].terminated).toBe(true);
    expect(workers[1].posted[0]).toMatchObject({ source: "b", text: "abc" });
    workers[1].answer(ok(2));
    timers.advance(5_000);
    expect(answers.map((a) => a.id)).toEqual([1, 2]);
    expect(events).toEqual([]);
  });

  it("during a run answers that run with the failure, never as backtracking", () => {
    const { loop, timers, workers, events, answers } = setUp();
    loop.schedule(plan("a"), { toString: () => "" });
    workers[0].events.error("the worker process ended (status 9)");
    timers.advance(5_000);
    expect(answers).toEqual([{ id: 1, ok: false, error: "The matching engine failed: the worker process ended (status 9)" }]);
    expect(events).toEqual([]);
  });
});
