import { EditorState, Text } from "@codemirror/state";
import { describe, expect, it } from "vitest";
import { programChange } from "../editors/editors";
import type { Action } from "../model/actions";
import { HISTORY_KEY, type HistoryEntry } from "../model/history";
import { createReducer } from "../model/reducer";
import { defaultState, initialRunView, type RunView, type SessionState } from "../model/state";
import { Store } from "../model/store";
import { FakeTimers, fakeWorkers } from "../testing/fakes";
import {
  type CompileCheck,
  compileRoute,
  EngineCheck,
  PatternHistory,
  RECORD_DELAY_MS,
  replacedPattern,
  runSettled,
  webCompiles,
} from "./history";

const reduce = createReducer({
  isPomskyFlavor: (flavor) => flavor.startsWith("pomsky-"),
  effectiveFlags: (_flavor, selected) => selected,
  parsesCleanly: () => true,
});

/** An engine whose answers the test gives, one question at a time. */
class FakeEngine {
  readonly asked: { flavor: string; pattern: string; answer(ok: boolean): void }[] = [];
  compiles(flavor: string, pattern: string): Promise<boolean> {
    return new Promise((resolve) => this.asked.push({ flavor, pattern, answer: resolve }));
  }
}

class MemoryStorage {
  readonly items = new Map<string, string>();
  refuse = false;
  getItem(key: string) {
    return this.items.get(key) ?? null;
  }
  setItem(key: string, value: string) {
    if (this.refuse) throw new Error("QuotaExceededError");
    this.items.set(key, value);
  }
  removeItem(key: string) {
    this.items.delete(key);
  }
}

function session(start: { pattern?: string; flavor?: string; history?: HistoryEntry[] } = {}) {
  const initial: SessionState = {
    ...defaultState(start.flavor ?? "javascript", { pattern: start.pattern ?? "" }),
    history: start.history ?? [],
  };
  const store = new Store<SessionState, Action>(reduce, initial);
  const timers = new FakeTimers();
  const engine = new FakeEngine();
  const storage = new MemoryStorage();
  const loaded: [string, string][] = [];
  const check: CompileCheck = { web: webCompiles, engine: (flavor, pattern) => engine.compiles(flavor, pattern) };
  let clock = 1_000;
  const history = new PatternHistory({
    store,
    isPomskyFlavor: (flavor) => flavor.startsWith("pomsky-"),
    effectiveFlags: (state) => state.selected,
    editors: {
      load(field, text) {
        loaded.push([field, text]);
        store.dispatch({ type: "documentChanged", field, doc: Text.of(text.split("\n")), origin: "program" });
      },
    },
    check,
    timers,
    storage: storage as unknown as Storage,
    now: () => clock,
  });
  let runId = 0;
  return {
    store,
    timers,
    engine,
    storage,
    loaded,
    history,
    tick(ms: number) {
      clock += ms;
      timers.advance(ms);
    },
    type(pattern: string) {
      store.dispatch({ type: "documentChanged", field: "pattern", doc: Text.of([pattern]), origin: "typed" });
    },
    /** A main run planned for the current inputs, left in flight. */
    plan() {
      runId += 1;
      store.dispatch({ type: "runPlanned", id: runId, outcome: "run", marks: [] });
    },
    answer(result: { matches: number } | { error: string }) {
      const id = store.state.run.latestId;
      store.dispatch({
        type: "runAnswered",
        result:
          "error" in result
            ? { id, ok: false, error: result.error }
            : {
                id,
                ok: true,
                matches: Array.from({ length: result.matches }, () => ({ start: 0, end: 0, groups: [] })),
                truncated: false,
                elapsed: 1,
              },
      });
    },
    get entries() {
      return store.state.history.map((entry) => [entry.pattern, entry.matches, entry.at]);
    },
  };
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("recording 2 s after the last change", () => {
  it("records once with the settled run's count; without a change nothing more happens", () => {
    const s = session();
    s.type("fo+");
    s.plan();
    s.answer({ matches: 3 });
    s.tick(RECORD_DELAY_MS - 1);
    expect(s.entries).toEqual([]);
    s.tick(1);
    expect(s.entries).toEqual([["fo+", 3, 3_000]]);
    s.tick(10 * RECORD_DELAY_MS);
    expect(s.entries).toEqual([["fo+", 3, 3_000]]);
  });

  it("restarts the wait on every change, and a later record of the same entry refreshes it", async () => {
    const s = session({ pattern: "ab" });
    s.type("abc");
    s.tick(1_500);
    s.store.dispatch({ type: "flagToggled", letter: "i" });
    s.tick(1_500);
    expect(s.entries).toEqual([]);
    s.tick(500);
    // The run is still in flight: no count.
    expect(s.store.state.history).toEqual([{ pattern: "abc", flags: "gi", at: 4_500 }]);

    s.plan();
    s.answer({ matches: 2 });
    s.tick(1_000);
    await s.history.record();
    expect(s.store.state.history).toEqual([{ pattern: "abc", flags: "gi", at: 5_500, matches: 2 }]);
  });

  it.each([
    ["an empty pattern", "javascript", ""],
    ["an unclosed group in javascript", "javascript", "a("],
    ["a pattern the web's RegExp refuses with its flags", "javascript", "\\p{L"],
    ["a Pomsky expression", "pomsky-pcre2", "'a'+"],
  ])("leaves out %s", (_name, flavor, pattern) => {
    const s = session({ flavor });
    s.store.dispatch({ type: "flagToggled", letter: "u" });
    s.type(pattern);
    s.plan();
    s.answer({ matches: 0 });
    s.tick(RECORD_DELAY_MS);
    expect(s.entries).toEqual([]);
    expect(s.engine.asked).toEqual([]);
  });

  it("records what Replace mode adds, and escapes only when on", () => {
    const s = session();
    s.store.dispatch({ type: "replaceModeSet", on: true });
    s.store.dispatch({ type: "documentChanged", field: "replacement", doc: Text.of(["<$1>"]), origin: "typed" });
    s.type("(a)");
    s.tick(RECORD_DELAY_MS);
    s.store.dispatch({ type: "escapesToggled" });
    s.tick(RECORD_DELAY_MS);
    expect(s.store.state.history).toEqual([
      { pattern: "(a)", flags: "g", replacement: "<$1>", replacementEscapes: true, at: 5_000 },
      { pattern: "(a)", flags: "g", replacement: "<$1>", at: 3_000 },
    ]);
  });
});

describe("which run makes a pattern good enough to keep", () => {
  it("records Python only after a clean, settled run of the current inputs", () => {
    const s = session({ flavor: "python" });
    s.type("a(");
    s.plan();
    s.answer({ error: "missing ), unterminated subpattern" });
    s.tick(RECORD_DELAY_MS);
    expect(s.entries).toEqual([]);

    s.type("a()");
    s.plan();
    s.tick(RECORD_DELAY_MS);
    expect(s.entries).toEqual([]);
    s.store.dispatch({ type: "runLoading", id: s.store.state.run.latestId, label: "Python" });
    void s.history.record();
    expect(s.entries).toEqual([]);

    s.answer({ matches: 4 });
    void s.history.record();
    expect(s.store.state.history).toEqual([{ flavor: "python", pattern: "a()", flags: "g", matches: 4, at: 5_000 }]);
  });

  it("asks the engine of other flavors and lands the entry when it answers yes", async () => {
    const s = session({ flavor: "pcre2" });
    s.type("a(?<n>b)");
    s.plan();
    s.answer({ matches: 1 });
    s.tick(RECORD_DELAY_MS);
    expect(s.engine.asked.map((q) => [q.flavor, q.pattern])).toEqual([["pcre2", "a(?<n>b)"]]);
    expect(s.entries).toEqual([]);
    s.engine.asked[0]?.answer(true);
    await flush();
    expect(s.store.state.history).toEqual([{ flavor: "pcre2", pattern: "a(?<n>b)", flags: "g", matches: 1, at: 3_000 }]);

    s.type("a(");
    s.tick(RECORD_DELAY_MS);
    s.engine.asked[1]?.answer(false);
    await flush();
    expect(s.entries).toHaveLength(1);
  });

  it("keeps the snapshot it took, even when the workspace changed before the engine answered", async () => {
    const s = session({ flavor: "re2", pattern: "old" });
    const recorded = s.history.record();
    s.type("new");
    s.engine.asked[0]?.answer(true);
    expect(await recorded).toBe(true);
    expect(s.store.state.history.map((e) => e.pattern)).toEqual(["old"]);
  });
});

describe("the run's settling, as seen from the run view", () => {
  const base: RunView = initialRunView();
  const answer = { kind: "answer" as const, result: { ok: true as const, matches: [], truncated: false, elapsed: 1 } };
  it.each([
    ["a run planned for an engine", { ...base, shown: answer }, { ...base, latestId: 1, shown: answer }, false],
    ["a run that needed no engine", base, { ...base, latestId: 1, shown: { kind: "empty" as const } }, true],
    ["the engine loading", { ...base, latestId: 1 }, { ...base, latestId: 1, loading: "PCRE2" }, false],
    ["the answer", { ...base, latestId: 1, loading: "PCRE2" }, { ...base, latestId: 1, shown: answer }, true],
    ["a failed answer that keeps what was shown", { ...base, latestId: 1, shown: answer }, { ...base, latestId: 1, shown: answer, engineError: "bad" }, true],
  ])("%s", (_name, previous, next, settled) => {
    expect(runSettled(previous, next)).toBe(settled);
  });
});

describe("stepping with Alt+Up and Alt+Down", () => {
  const older = [
    { pattern: "b", flags: "gi", at: 2 },
    { flavor: "pcre2", pattern: "c", flags: "g", replacement: "x", replacementEscapes: true as const, at: 1 },
  ];

  it("records the current pattern first, then walks older and back to it", async () => {
    const s = session({ pattern: "a", history: older });
    s.history.stepOlder();
    await flush();
    expect(s.store.state.history.map((e) => e.pattern)).toEqual(["a", "b", "c"]);
    expect(s.store.state.historyCursor).toBe(1);
    expect(s.store.state.docs.pattern.toString()).toBe("b");
    expect(s.store.state.selected).toBe("gi");

    s.history.stepOlder();
    await flush();
    expect(s.store.state).toMatchObject({ historyCursor: 2, flavor: "pcre2", replace: true, replacementEscapes: true });
    expect(s.loaded.slice(-2)).toEqual([["pattern", "c"], ["replacement", "x"]]);

    // The oldest is the end.
    s.history.stepOlder();
    await flush();
    expect(s.store.state.historyCursor).toBe(2);

    s.history.stepNewer();
    s.history.stepNewer();
    await flush();
    expect(s.store.state).toMatchObject({ historyCursor: 0, flavor: "javascript", replace: false, selected: "g" });
    expect(s.store.state.docs.pattern.toString()).toBe("a");
    s.history.stepNewer();
    await flush();
    expect(s.store.state.historyCursor).toBe(0);
  });

  it("starts one step further when the current pattern can't be recorded", async () => {
    const s = session({ pattern: "a(", history: older });
    s.history.stepOlder();
    await flush();
    expect(s.store.state.historyCursor).toBe(0);
    expect(s.store.state.docs.pattern.toString()).toBe("b");
    expect(s.store.state.history).toHaveLength(2);
  });

  it("does nothing for Alt+Down before stepping, or Alt+Up with nothing older", async () => {
    const s = session({ pattern: "a", history: [] });
    s.history.stepNewer();
    s.history.stepOlder();
    await flush();
    expect(s.store.state.historyCursor).toBe(null);
    expect(s.store.state.docs.pattern.toString()).toBe("a");
    expect(s.entries).toEqual([["a", undefined, 1_000]]);
  });

  it("sets no record timer while stepping, and typing ends it", async () => {
    const s = session({ pattern: "a", history: older });
    s.history.stepOlder();
    await flush();
    s.tick(5 * RECORD_DELAY_MS);
    expect(s.store.state.history.map((e) => e.pattern)).toEqual(["a", "b", "c"]);

    // Losing the focus while an entry is shown leaves the order alone.
    await s.history.record();
    expect(s.store.state.history.map((e) => e.pattern)).toEqual(["a", "b", "c"]);

    s.type("bb");
    expect(s.store.state.historyCursor).toBe(null);
    s.tick(RECORD_DELAY_MS);
    expect(s.store.state.history.map((e) => e.pattern)).toEqual(["bb", "a", "b", "c"]);
  });

  it("waits for the engine before the first step, and gives up when the user typed meanwhile", async () => {
    const s = session({ flavor: "go", pattern: "a", history: older });
    s.history.stepOlder();
    await flush();
    s.type("ab");
    s.engine.asked[0]?.answer(true);
    await flush();
    expect(s.store.state.historyCursor).toBe(null);
    expect(s.store.state.docs.pattern.toString()).toBe("ab");
  });
});

describe("picking from the menu", () => {
  it("ends stepping, records the current pattern and applies the entry", async () => {
    const s = session({ pattern: "cur", history: [{ pattern: "b", flags: "g", at: 2 }, { pattern: "c", flags: "gm", at: 1 }] });
    s.history.stepOlder();
    await flush();
    expect(s.store.state.history.map((e) => e.pattern)).toEqual(["cur", "b", "c"]);
    s.history.pick({ pattern: "c", flags: "gm", at: 1 });
    expect(s.store.state.historyCursor).toBe(null);
    // The entry shown while stepping ("b") is what the pick recorded.
    expect(s.store.state.history.map((e) => e.pattern)).toEqual(["b", "cur", "c"]);
    expect(s.store.state.docs.pattern.toString()).toBe("c");
    expect(s.store.state.selected).toBe("gm");
  });
});

describe("storing the history", () => {
  it("writes every change, and a refused storage changes nothing for the session", () => {
    const s = session();
    s.type("a");
    s.tick(RECORD_DELAY_MS);
    expect(JSON.parse(s.storage.items.get(HISTORY_KEY) ?? "null")).toEqual([{ pattern: "a", flags: "g", at: 3_000 }]);
    s.storage.refuse = true;
    s.type("b");
    s.tick(RECORD_DELAY_MS);
    expect(s.store.state.history.map((e) => e.pattern)).toEqual(["b", "a"]);
    expect(JSON.parse(s.storage.items.get(HISTORY_KEY) ?? "null")).toHaveLength(1);
  });
});

describe("the old pattern of a whole replacement", () => {
  const state = EditorState.create({ doc: "abc" });
  it.each([
    ["typing over all of it", { changes: { from: 0, to: 3, insert: "x" }, userEvent: "input.type" }, "abc"],
    ["deleting all of it", { changes: { from: 0, to: 3 }, userEvent: "delete" }, "abc"],
    ["typing over part of it", { changes: { from: 1, to: 3, insert: "x" }, userEvent: "input.type" }, null],
    ["a program load", { changes: { from: 0, to: 3, insert: "x" }, annotations: programChange.of("program") }, null],
  ])("%s", (_name, spec, old) => {
    const tr = state.update(spec);
    expect(replacedPattern(state.doc, tr.changes, [tr])).toBe(old);
  });

  it("leaves a one-character pattern alone", () => {
    const one = EditorState.create({ doc: "a" });
    const tr = one.update({ changes: { from: 0, to: 1, insert: "b" } });
    expect(replacedPattern(one.doc, tr.changes, [tr])).toBe(null);
  });
});

describe("where a flavor's compile check comes from", () => {
  it.each([
    ["javascript", false, "web"],
    ["pcre2", false, "engine"],
    ["vbscript", false, "engine"],
    ["emacs", false, "engine"],
    ["python", false, "lastRun"],
    ["icu", false, "lastRun"],
    ["pomsky-javascript", true, "never"],
  ])("%s", (flavor, pomsky, route) => {
    expect(compileRoute(flavor, pomsky)).toBe(route);
  });
});

describe("asking the engines", () => {
  it("asks one question at a time on an empty text, and remembers what compiled", async () => {
    const timers = new FakeTimers();
    const { workers, make } = fakeWorkers();
    const check = new EngineCheck(make, timers);
    const first = check.compiles("pcre2", "a+", "g");
    const second = check.compiles("pcre2", "a(", "g");
    const again = check.compiles("pcre2", "a+", "g");
    await flush();
    expect(workers[0]?.posted.map((r) => [r.source, r.text])).toEqual([["a+", ""]]);
    workers[0]?.answer({ id: 1, ok: true, matches: [], truncated: false, elapsed: 0 });
    expect(await first).toBe(true);
    expect(await again).toBe(true);
    await flush();
    workers[0]?.answer({ id: 2, ok: false, error: "missing closing parenthesis" });
    expect(await second).toBe(false);

    expect(await check.compiles("pcre2", "a+", "g")).toBe(true);
    expect(workers[0]?.posted).toHaveLength(2);
  });

  it("answers no when the engine isn't there or doesn't answer in time", async () => {
    const timers = new FakeTimers();
    const { workers, make } = fakeWorkers();
    const check = new EngineCheck(make, timers);
    const missing = check.compiles("swift", "a", "g");
    await flush();
    workers[0]?.answer({ id: 1, ok: false, error: "The Swift engine isn’t available in this build." });
    expect(await missing).toBe(false);
    const slow = check.compiles("perl", "a", "g");
    await flush();
    timers.advance(5_000);
    expect(await slow).toBe(false);
  });
});
