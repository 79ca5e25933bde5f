import { Text } from "@codemirror/state";
import { beforeAll, describe, expect, it } from "vitest";
import { PatternAnalysis } from "../analysis/pattern";
import { Catalogue } from "../catalogue";
import type { Core } from "../core/core";
import { testCore } from "../core/test-core";
import type { Action } from "../model/actions";
import { Derivations } from "../model/derive";
import { createReducer } from "../model/reducer";
import { defaultState, type SessionState } from "../model/state";
import { Store } from "../model/store";
import { FakeTimers, fakeWorkers } from "../testing/fakes";
import { MainRun } from "./main-run";
import { PomskyCompiler } from "./pomsky";
import type { PomskyRequest } from "./protocol";
import type { BackendEvents } from "./worker-client";

let core: Core;
beforeAll(async () => {
  core = await testCore();
});

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

function setUp(flavor: string, pattern: string) {
  const catalogue = new Catalogue(core);
  const analysis = new PatternAnalysis(core);
  const store = new Store<SessionState, Action>(
    createReducer({
      isPomskyFlavor: (id) => catalogue.isPomskyFlavor(id),
      effectiveFlags: (id, selected) => catalogue.effectiveFlags(id, selected),
      parsesCleanly: (id, p, flags) => analysis.parsesCleanly(id, p, flags),
    }),
    { ...defaultState(flavor, { pattern, text: "aaa" }) },
  );
  // The Pomsky compiler's worker: questions wait until the test answers them.
  const asked: { request: PomskyRequest; events: BackendEvents }[] = [];
  let mainRun: MainRun | null = null;
  const pomsky = new PomskyCompiler(
    (events) => ({ post: (request) => asked.push({ request: request as PomskyRequest, events }), terminate: () => {} }),
    () => mainRun?.schedule(),
  );
  const { workers, make } = fakeWorkers();
  mainRun = new MainRun({ store, catalogue, derive: new Derivations(catalogue, analysis), pomsky, makeClient: make, timers: new FakeTimers() });
  const compile = (index: number, regex: string) =>
    asked[index].events.message({ id: asked[index].request.id, pomsky: { regex, diagnostics: [] } });
  return { store, mainRun, asked, compile, workers };
}

describe("the main run of a Pomsky pattern", () => {
  it("drops an answer for the old target once the target changed, while the new one compiles", async () => {
    const { store, mainRun, asked, compile, workers } = setUp("pomsky-pcre2", "'a'");
    mainRun.schedule();
    await flush();
    compile(0, "a");
    await flush();
    const posted = workers[0].posted.at(-1)!;
    expect(posted).toMatchObject({ flavor: "pcre2", source: "a" });

    store.dispatch({ type: "flavorChosen", flavor: "pomsky-rust" });
    await flush();
    expect(asked.at(-1)!.request.target).toBe("rust");
    // The PCRE2 answer arrives while the Rust regex is being compiled.
    workers[0].answer({ id: posted.id, ok: true, matches: [{ start: 0, end: 1, groups: [] }], truncated: false, elapsed: 1 });
    expect(store.state.run.shown.kind).toBe("none");
  });
});

describe("the main run", () => {
  it("plans one run for several changes in one event", async () => {
    const { store, mainRun, workers } = setUp("pcre2", "a");
    mainRun.schedule();
    store.dispatch({ type: "documentChanged", field: "pattern", doc: Text.of(["ab"]), origin: "typed" });
    store.dispatch({ type: "flagToggled", letter: "i" });
    await flush();
    expect(workers[0].posted.map((r) => [r.source, r.flags])).toEqual([["ab", "gi"]]);
  });
});

describe("the main run's test strings", () => {
  it("sends the should-match strings, then the should-not-match ones, and none when there are none", async () => {
    const { store, mainRun, workers } = setUp("pcre2", "a");
    mainRun.schedule();
    await flush();
    expect(workers[0].posted[0]).not.toHaveProperty("tests");
    workers[0].answer({ id: workers[0].posted[0].id, ok: true, matches: [], truncated: false, elapsed: 1 });

    store.dispatch({ type: "testsChanged", tests: { match: ["a", ""], noMatch: ["b"] } });
    await flush();
    expect(workers[0].posted[1].tests).toEqual(["a", "", "b"]);
  });
});
