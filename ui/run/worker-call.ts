// One request at a time to a matching worker, with everything that can
// happen to it: the engine loading, the answer, the time limit and a worker
// that fails. The run loop and the side runners both call through it, so a
// time-out or a failed worker is handled the same way for each: the worker is
// thrown away and the next request goes to a fresh one, which is sent the
// text again.
import type { RunRequest, RunResult, WorkerMessage } from "./protocol";
import { ENGINE_LOAD_LIMIT_MS, type Timers } from "./timers";
import type { WorkerClient, WorkerClientEvents } from "./worker-client";

/** The text a request runs on; its identity tells whether the worker already has it. */
export interface TextDocument {
  toString(): string;
}

export type CallOutcome =
  | { kind: "answer"; result: RunResult }
  /** The limit ran out; `phase` says whether an engine was loading. */
  | { kind: "timeout"; phase: "run" | "load"; loading: string };

export interface CallEvents {
  /** The worker started loading an engine (a flavor id, or "" when it didn't say). */
  loading(flavor: string): void;
  /** The call ended; nothing more is heard of it. */
  settled(outcome: CallOutcome): void;
}

export interface WorkerCallDeps {
  makeClient(events: WorkerClientEvents): WorkerClient;
  timers: Timers;
  /** The limit for a run once its engine is loaded. */
  limitMs: number;
}

interface InFlight {
  id: number;
  events: CallEvents;
}

export class WorkerCall {
  private client: WorkerClient | null = null;
  private postedText: TextDocument | null = null;
  private inFlight: InFlight | null = null;
  private timer: number | null = null;
  private phase: "run" | "load" = "run";
  private loadingFlavor = "";

  constructor(private readonly deps: WorkerCallDeps) {}

  /** The id of the request in flight, or null when idle. */
  get inFlightId(): number | null {
    return this.inFlight?.id ?? null;
  }

  /**
   * Posts `request` on `text`, attaching the text only when this worker
   * hasn't been given that document yet. REQUIRES: nothing in flight.
   */
  post(request: Omit<RunRequest, "text">, text: TextDocument, events: CallEvents): void {
    if (this.inFlight) throw new Error("WorkerCall.post: a request is already in flight");
    this.inFlight = { id: request.id, events };
    this.client ??= this.deps.makeClient({
      message: (message) => this.receive(message),
      error: (message) => this.failed(message),
    });
    const outgoing: RunRequest = { ...request };
    if (text !== this.postedText) {
      outgoing.text = text.toString();
      this.postedText = text;
    }
    this.phase = "run";
    this.arm(this.deps.limitMs);
    this.client.post(outgoing);
  }

  /** Ends the request in flight without a word, throwing its worker away. */
  abandon(): void {
    this.disarm();
    this.inFlight = null;
    this.dropWorker();
  }

  /** Ends the worker for good; a later post starts a fresh one. */
  destroy(): void {
    this.abandon();
  }

  private receive(message: WorkerMessage): void {
    const inFlight = this.inFlight;
    if (!inFlight || message.id !== inFlight.id) return;
    if ("loading" in message) {
      this.phase = "load";
      this.loadingFlavor = message.loading;
      this.arm(ENGINE_LOAD_LIMIT_MS);
      inFlight.events.loading(message.loading);
      return;
    }
    if ("loaded" in message) {
      this.phase = "run";
      this.arm(this.deps.limitMs);
      return;
    }
    this.settle({ kind: "answer", result: message });
  }

  // A worker that fails as a whole answers the request in flight with the
  // failure, and is not trusted with another: one that died while idle is
  // replaced too, so the next request goes to a fresh worker at once rather
  // than waiting out its time limit on a dead one.
  private failed(message: string): void {
    const inFlight = this.inFlight;
    this.dropWorker();
    if (!inFlight) return;
    this.settle({
      kind: "answer",
      result: { id: inFlight.id, ok: false, error: `The matching engine failed: ${message || "an unknown error"}` },
    });
  }

  private timedOut(): void {
    this.dropWorker();
    this.settle({ kind: "timeout", phase: this.phase, loading: this.loadingFlavor });
  }

  private settle(outcome: CallOutcome): void {
    const inFlight = this.inFlight;
    this.disarm();
    this.inFlight = null;
    inFlight?.events.settled(outcome);
  }

  private dropWorker(): void {
    this.client?.terminate();
    this.client = null;
    this.postedText = null;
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
