// The run loop: keeps the main result current without ever waiting for it.
//
// At most one request is in flight and at most one waits; a newer request
// takes the waiting slot, and an answer that arrives while one waits is dropped
// for it. Only the answer to the latest id is applied. A run that outlives its
// limit is ended by throwing the worker away; the next request goes to a fresh
// worker, which is sent the text again.
import type { RunRequest, RunResult, WorkerMessage } from "../run/protocol";
import { ENGINE_LOAD_LIMIT_MS, type Timers } from "../run/timers";
import type { WorkerClient, WorkerClientEvents } from "../run/worker-client";

export const RUN_LIMIT_MS = 2_000;

/** A request without its id and text, as the workspace describes it. */
export type PlannedRun = Omit<RunRequest, "id" | "text">;

/** The text document; its identity tells whether it changed since it was posted. */
export interface TextDocument {
  toString(): string;
}

export interface RunSink {
  /** An engine started loading for the latest run. */
  loading(label: string): void;
  /** The answer to the latest run. */
  answered(result: RunResult): void;
  /** The latest run was stopped by its time limit; `message` says why. */
  stopped(message: string): void;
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
  private client: WorkerClient | null = null;
  private postedText: TextDocument | null = null;
  private inFlight: QueuedRun | null = null;
  private waiting: QueuedRun | null = null;
  private latestId = 0;
  private timer: number | null = null;
  private phase: "run" | "load" = "run";
  private loadingLabel = "";

  constructor(private readonly deps: RunLoopDeps) {}

  /** The id of the newest run. */
  get latest(): number {
    return this.latestId;
  }

  /** The id of the request in flight, or null when idle. */
  get inFlightId(): number | null {
    return this.inFlight?.request.id ?? null;
  }

  /** The id of the waiting request, or null. */
  get waitingId(): number | null {
    return this.waiting?.request.id ?? null;
  }

  /**
   * Takes the next id and posts `plan` or parks it in the waiting slot.
   * A null plan (nothing to run, such as an empty pattern) only drops the
   * waiting request, so that no older answer is applied after it.
   */
  schedule(plan: PlannedRun | null, text: TextDocument): number {
    const id = ++this.latestId;
    if (plan === null) {
      this.waiting = null;
      return id;
    }
    const run: QueuedRun = { request: { id, ...plan }, text };
    if (this.inFlight) this.waiting = run;
    else this.post(run);
    return id;
  }

  private post(run: QueuedRun): void {
    this.inFlight = run;
    this.client ??= this.deps.makeClient({
      message: (message) => this.receive(message),
      error: (message) => this.workerFailed(message),
    });
    const request: RunRequest = { ...run.request };
    if (run.text !== this.postedText) {
      request.text = run.text.toString();
      this.postedText = run.text;
    }
    this.client.post(request);
    this.phase = "run";
    this.arm(RUN_LIMIT_MS);
  }

  private receive(message: WorkerMessage): void {
    const inFlight = this.inFlight;
    if (!inFlight || message.id !== inFlight.request.id) return;
    this.disarm();
    if ("loading" in message) {
      this.phase = "load";
      this.loadingLabel = this.deps.labelOf(message.loading || inFlight.request.flavor);
      this.arm(ENGINE_LOAD_LIMIT_MS);
      if (message.id === this.latestId) this.deps.sink.loading(this.loadingLabel);
      return;
    }
    if ("loaded" in message) {
      this.phase = "run";
      this.arm(RUN_LIMIT_MS);
      return;
    }
    this.finish(message);
  }

  private workerFailed(message: string): void {
    const inFlight = this.inFlight;
    if (!inFlight) return;
    this.disarm();
    this.finish({
      id: inFlight.request.id,
      ok: false,
      error: `The matching engine failed: ${message || "an unknown error"}`,
    });
  }

  /** Posts the waiting request, if there is one; says whether it did. */
  private postWaiting(): boolean {
    const next = this.waiting;
    if (!next) return false;
    this.waiting = null;
    this.post(next);
    return true;
  }

  private finish(result: RunResult): void {
    this.inFlight = null;
    if (this.postWaiting()) return;
    if (result.id !== this.latestId) return;
    this.deps.sink.answered(result);
  }

  private timedOut(): void {
    const stoppedId = this.inFlight?.request.id;
    const phase = this.phase;
    this.client?.terminate();
    this.client = null;
    this.postedText = null;
    this.inFlight = null;
    if (this.postWaiting()) return;
    if (stoppedId !== this.latestId) return;
    this.deps.sink.stopped(
      phase === "load"
        ? `The ${this.loadingLabel} engine didn’t load within ${ENGINE_LOAD_LIMIT_MS / 60_000} minutes. Try again, or restart Quilvex.`
        : `Stopped after ${RUN_LIMIT_MS / 1000} s. The pattern may be backtracking catastrophically.`,
    );
  }

  private arm(ms: number): void {
    this.disarm();
    this.timer = this.deps.timers.set(() => {
      this.timer = null;
      this.timedOut();
    }, ms);
  }

  private disarm(): void {
    if (this.timer !== null) this.deps.timers.clear(this.timer);
    this.timer = null;
  }
}
