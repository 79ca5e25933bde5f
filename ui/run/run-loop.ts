// The run loop: keeps the main result current without ever waiting for it.
//
// At most one request is in flight and at most one waits; a newer request
// takes the waiting slot, and an answer that arrives while one waits is
// dropped for it. Everything else the loop hears is reported with the id it is
// about; which ids still count is the store's rule, not the loop's. A run that
// outlives its limit is ended by throwing the worker away (see WorkerCall).
import type { RunRequest, RunResult } from "./protocol";
import { ENGINE_LOAD_LIMIT_MS, type Timers } from "./timers";
import { type CallOutcome, type TextDocument, WorkerCall } from "./worker-call";
import type { WorkerClient, WorkerClientEvents } from "./worker-client";

export type { TextDocument } from "./worker-call";

export const RUN_LIMIT_MS = 2_000;

/** A request without its id and text, as the workspace describes it. */
export type PlannedRun = Omit<RunRequest, "id" | "text">;

export interface RunSink {
  /** An engine started loading for run `id`. */
  loading(id: number, label: string): void;
  /** The answer to run `id`. */
  answered(result: RunResult): void;
  /** Run `id` was stopped by its time limit; `message` says why. */
  stopped(id: number, message: string): void;
}

export interface RunLoopDeps {
  makeClient(events: WorkerClientEvents): WorkerClient;
  timers: Timers;
  labelOf(flavor: string): string;
  sink: RunSink;
}

interface QueuedRun {
  request: Omit<RunRequest, "text">;
  text: TextDocument;
}

export class RunLoop {
  private readonly call: WorkerCall;
  private waiting: QueuedRun | null = null;
  private latestId = 0;

  constructor(private readonly deps: RunLoopDeps) {
    this.call = new WorkerCall({ makeClient: deps.makeClient, timers: deps.timers, limitMs: RUN_LIMIT_MS });
  }

  /** The id of the newest run. */
  get latest(): number {
    return this.latestId;
  }

  /** The id of the request in flight, or null when idle. */
  get inFlightId(): number | null {
    return this.call.inFlightId;
  }

  /** The id of the waiting request, or null. */
  get waitingId(): number | null {
    return this.waiting?.request.id ?? null;
  }

  /**
   * Takes the next id and posts `plan` or parks it in the waiting slot.
   * A null plan (nothing to run, such as an empty pattern) only drops the
   * waiting request.
   */
  schedule(plan: PlannedRun | null, text: TextDocument): number {
    const id = ++this.latestId;
    if (plan === null) {
      this.waiting = null;
      return id;
    }
    const run: QueuedRun = { request: { id, ...plan }, text };
    if (this.call.inFlightId !== null) this.waiting = run;
    else this.post(run);
    return id;
  }

  /** Ends the worker; nothing more is reported. */
  destroy(): void {
    this.waiting = null;
    this.call.destroy();
  }

  private post(run: QueuedRun): void {
    const { id, flavor } = run.request;
    this.call.post(run.request, run.text, {
      loading: (loading) => this.deps.sink.loading(id, this.deps.labelOf(loading || flavor)),
      settled: (outcome) => this.settled(id, flavor, outcome),
    });
  }

  private settled(id: number, flavor: string, outcome: CallOutcome): void {
    // A newer request was waiting: it goes now, and this outcome no longer matters.
    const next = this.waiting;
    if (next) {
      this.waiting = null;
      this.post(next);
      return;
    }
    if (outcome.kind === "answer") {
      this.deps.sink.answered(outcome.result);
      return;
    }
    this.deps.sink.stopped(
      id,
      outcome.phase === "load"
        ? `The ${this.deps.labelOf(outcome.loading || flavor)} engine didn’t load within ${ENGINE_LOAD_LIMIT_MS / 60_000} minutes. Try again, or restart Quilvex.`
        : `Stopped after ${RUN_LIMIT_MS / 1000} s. The pattern may be backtracking catastrophically.`,
    );
  }
}
