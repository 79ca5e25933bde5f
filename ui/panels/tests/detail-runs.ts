// The Tests tab's detail runs: after every answer shown, each string that
// should match, matched, and asks for its groups or replacement is run alone
// through a worker of its own, one after another. A newer answer starts a new
// generation and the older loop stops at its next step, so results never
// land on the wrong answer.
import type { Action } from "../../model/actions";
import type { SessionState } from "../../model/state";
import type { Store } from "../../model/store";
import { SideRunner } from "../../run/side-runner";
import type { Timers } from "../../run/timers";
import type { WorkerClient, WorkerClientEvents } from "../../run/worker-client";
import { escapesSwitchState } from "../toolbar/model";
import { detailRunOf, detailRuns } from "./model";

/** The side runner's limit for one string. */
export const DETAIL_RUN_LIMIT_MS = 5_000;

export interface TestDetailRunsDeps {
  store: Store<SessionState, Action>;
  makeClient(events: WorkerClientEvents): WorkerClient;
  timers?: Timers;
  /** The run flavor, source and effective flags every panel runs; null while a Pomsky compile is awaited. */
  currentRun(state: SessionState): { flavor: string; source: string; flags: string } | null;
}

export class TestDetailRuns {
  private readonly runner: SideRunner;
  private generation = 0;
  private readonly unsubscribe: () => void;

  constructor(private readonly deps: TestDetailRunsDeps) {
    this.runner = new SideRunner(deps.makeClient, DETAIL_RUN_LIMIT_MS, deps.timers);
    this.unsubscribe = deps.store.subscribe(
      (state) => state.run.shown,
      () => void this.start(),
      { equal: Object.is },
    );
  }

  destroy(): void {
    this.generation++;
    this.unsubscribe();
    this.runner.destroy();
  }

  private async start(): Promise<void> {
    const generation = ++this.generation;
    this.runner.stop();
    const { store } = this.deps;
    const state = store.state;
    const shown = state.run.shown;
    if (shown.kind !== "answer") return;
    const wanted = detailRuns(state.tests, shown.result.tests ?? null);
    if (wanted.length === 0) return;
    const run = this.deps.currentRun(state);
    if (run === null || run.source === "") return;
    const extras: { replacement?: string; replacementEscapes?: boolean } = {};
    if (state.replace) {
      extras.replacement = state.docs.replacement.toString();
      if (state.replacementEscapes && escapesSwitchState(run.flavor).enabled) extras.replacementEscapes = true;
    }
    for (const { index, text } of wanted) {
      const answer = await this.runner.run(run, text, extras);
      if (generation !== this.generation) return;
      store.dispatch({ type: "testDetailRan", for: shown.result, index, run: detailRunOf(answer, state.replace) });
    }
  }
}
