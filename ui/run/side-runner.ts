// A runner with a matching worker of its own, for the panels' runs (tests,
// compare, chain, benchmark, code check). Each run carries the whole text; a
// run that outlives its limit ends with the word "timeout" and the worker is
// thrown away, so the next run starts in a fresh one.
import type { RunRequest, RunResult, WorkerMessage } from "./protocol";
import { ENGINE_LOAD_LIMIT_MS, type Timers, browserTimers } from "./timers";
import type { WorkerClient, WorkerClientEvents } from "./worker-client";

export type SideRunResult = DistributiveOmit<RunResult, "id"> | "timeout";
type DistributiveOmit<T, K extends keyof T> = T extends unknown ? Omit<T, K> : never;

export interface SideRunRequest {
  flavor: string;
  source: string;
  flags: string;
}

export type SideRunExtras = Pick<RunRequest, "replacement" | "replacementEscapes" | "tests">;

interface PendingRun {
  id: number;
  resolve(result: SideRunResult): void;
}

export class SideRunner {
  private client: WorkerClient | null = null;
  private pending: PendingRun | null = null;
  private timer: number | null = null;
  private nextId = 1;

  constructor(
    private readonly makeClient: (events: WorkerClientEvents) => WorkerClient,
    private readonly limitMs = 5_000,
    private readonly timers: Timers = browserTimers,
  ) {}

  run(request: SideRunRequest, text: string, extras: SideRunExtras = {}): Promise<SideRunResult> {
    if (this.pending) this.abandon();
    const id = this.nextId++;
    this.client ??= this.makeClient({
      message: (message) => this.receive(message),
      error: (message) => this.fail(message),
    });
    const promise = new Promise<SideRunResult>((resolve) => {
      this.pending = { id, resolve };
    });
    this.arm(this.limitMs);
    this.client.post({ id, ...request, ...extras, text });
    return promise;
  }

  /** Abandons the run in progress, if any, as if its time were up. */
  stop(): void {
    if (this.pending) this.abandon();
  }

  private receive(message: WorkerMessage): void {
    const pending = this.pending;
    if (!pending || message.id !== pending.id) return;
    if ("loading" in message) {
      this.arm(ENGINE_LOAD_LIMIT_MS);
      return;
    }
    if ("loaded" in message) {
      this.arm(this.limitMs);
      return;
    }
    this.disarm();
    this.pending = null;
    const { id: _id, ...result } = message;
    pending.resolve(result as SideRunResult);
  }

  private fail(message: string): void {
    const pending = this.pending;
    if (!pending) return;
    this.disarm();
    this.pending = null;
    this.dropClient();
    pending.resolve({ ok: false, error: `The matching engine failed: ${message || "an unknown error"}` });
  }

  private abandon(): void {
    const pending = this.pending;
    this.disarm();
    this.pending = null;
    this.dropClient();
    pending?.resolve("timeout");
  }

  private dropClient(): void {
    this.client?.terminate();
    this.client = null;
  }

  private arm(ms: number): void {
    this.disarm();
    this.timer = this.timers.set(() => {
      this.timer = null;
      this.abandon();
    }, ms);
  }

  private disarm(): void {
    if (this.timer !== null) this.timers.clear(this.timer);
    this.timer = null;
  }
}
