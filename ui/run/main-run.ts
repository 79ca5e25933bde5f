// The workspace's main run: whenever something that can change the result
// changes, a run is planned from the state — once per event, in a microtask —
// and handed to the run loop, whose reports go back to the store as actions.
import type { Catalogue } from "../catalogue";
import type { Action } from "../model/actions";
import { hasTestStrings } from "../model/documents";
import type { Derivations } from "../model/derive";
import type { SessionState } from "../model/state";
import type { Store } from "../model/store";
import { type PomskyCompiler, type PomskyStep, pomskyStep } from "./pomsky";
import { type PlannedRun, RunLoop } from "./run-loop";
import type { Timers } from "./timers";
import { escapesSwitchState } from "../panels/toolbar/model";
import type { WorkerClient, WorkerClientEvents } from "./worker-client";

export interface MainRunDeps {
  store: Store<SessionState, Action>;
  catalogue: Catalogue;
  derive: Derivations;
  pomsky: PomskyCompiler;
  makeClient(events: WorkerClientEvents): WorkerClient;
  timers: Timers;
}

/** What a run depends on; a change of any of these plans a new one. */
function runInputs(state: SessionState) {
  return {
    flavor: state.flavor,
    selected: state.selected,
    pattern: state.docs.pattern,
    replace: state.replace,
    replacement: state.docs.replacement,
    escapes: state.replacementEscapes,
    text: state.docs.text,
    tests: state.tests,
  };
}

export class MainRun {
  private readonly loop: RunLoop;
  private queued = false;
  private readonly unsubscribe: () => void;

  constructor(private readonly deps: MainRunDeps) {
    const { store, catalogue } = deps;
    this.loop = new RunLoop({
      makeClient: deps.makeClient,
      timers: deps.timers,
      labelOf: (flavor) => (catalogue.isFlavorId(flavor) ? catalogue.get(flavor).label : flavor),
      sink: {
        loading: (id, label) => store.dispatch({ type: "runLoading", id, label }),
        answered: (result) => store.dispatch({ type: "runAnswered", result }),
        stopped: (id, message) => store.dispatch({ type: "runStopped", id, message }),
      },
    });
    this.unsubscribe = store.subscribe(runInputs, () => this.schedule());
  }

  /** Plans a run after the current event, however many changes it makes. */
  schedule(): void {
    if (this.queued) return;
    this.queued = true;
    queueMicrotask(() => {
      this.queued = false;
      this.runNow();
    });
  }

  /** The Pomsky compiler's answer, when the flavor is a Pomsky flavor; null otherwise. */
  pomskyStep(state: SessionState): PomskyStep | null {
    const { catalogue, derive, pomsky } = this.deps;
    if (!catalogue.isPomskyFlavor(state.flavor)) return null;
    const flags = derive.effectiveFlags(state.flavor, state.selected);
    return pomskyStep(pomsky, state.docs.pattern.toString(), catalogue.runFlavor(state.flavor), flags);
  }

  /**
   * The triple every run uses: run flavor, source and effective flags. A
   * Pomsky pattern is compiled first: null while the compiler is asked or
   * when it made nothing.
   */
  currentRun(state: SessionState): { flavor: string; source: string; flags: string } | null {
    const step = this.pomskyStep(state);
    if (step) return step.kind === "run" ? step.run : null;
    const { catalogue, derive } = this.deps;
    return {
      flavor: catalogue.runFlavor(state.flavor),
      source: state.docs.pattern.toString(),
      flags: derive.effectiveFlags(state.flavor, state.selected),
    };
  }

  destroy(): void {
    this.unsubscribe();
    this.loop.destroy();
  }

  private runNow(): void {
    const { store } = this.deps;
    const state = store.state;
    const text = state.docs.text;
    const step = this.pomskyStep(state);
    const marks = step && step.kind !== "wait" ? step.marks : [];
    // The compiler's answer brings the run; until then the last results stand,
    // but no answer to an earlier request may land any more.
    if (step?.kind === "wait") {
      const id = this.loop.schedule(null, text);
      store.dispatch({ type: "runPlanned", id, outcome: "run", marks: state.run.marks });
      return;
    }
    if (step?.kind === "failed") {
      const id = this.loop.schedule(null, text);
      store.dispatch({ type: "runPlanned", id, outcome: "failed", error: step.error, marks });
      return;
    }
    const run = step ? step.run : this.currentRun(state);
    if (run === null) return;
    if (run.source === "") {
      const id = this.loop.schedule(null, text);
      store.dispatch({ type: "runPlanned", id, outcome: "empty", marks });
      return;
    }
    const plan: PlannedRun = { ...run };
    if (hasTestStrings(state.tests)) plan.tests = [...state.tests.match, ...state.tests.noMatch];
    if (state.replace) {
      plan.replacement = state.docs.replacement.toString();
      if (state.replacementEscapes && escapesSwitchState(run.flavor).enabled) plan.replacementEscapes = true;
    }
    const id = this.loop.schedule(plan, text);
    store.dispatch({ type: "runPlanned", id, outcome: "run", marks });
  }
}
