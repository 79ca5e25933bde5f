// A runner with a matching worker of its own, for the panels' runs (tests,
// compare, chain, benchmark, code check). Each run carries the whole text; a
// run that outlives its limit ends with the word "timeout" and the worker is
// thrown away, so the next run starts in a fresh one.
import type { RunRequest, RunResult } from "./protocol";
import { browserTimers, type Timers } from "./timers";
import { WorkerCall } from "./worker-call";
import type { WorkerClient, WorkerClientEvents } from "./worker-client";

export type SideRunResult = DistributiveOmit<RunResult, "id"> | "timeout";
type DistributiveOmit<T, K extends keyof T> = T extends unknown ? Omit<T, K> : never;

export interface SideRunRequest {
  flavor: string;
  source: string;
  flags: string;
}

export type SideRunExtras = Pick<RunRequest, "replacement" | "replacementEscapes" | "tests">;

export class SideRunner {
  private readonly call: WorkerCall;
  private pending: ((result: SideRunResult) => void) | null = null;
  private nextId = 1;

  constructor(
    makeClient: (events: WorkerClientEvents) => WorkerClient,
    limitMs = 5_000,
    timers: Timers = browserTimers,
  ) {
    this.call = new WorkerCall({ makeClient, timers, limitMs });
  }

  run(request: SideRunRequest, text: string, extras: SideRunExtras = {}): Promise<SideRunResult> {
    this.stop();
    const id = this.nextId++;
    return new Promise<SideRunResult>((resolve) => {
      this.pending = resolve;
      // A fresh document each time: a side run always sends its text.
      this.call.post({ id, ...request, ...extras }, { toString: () => text }, {
        loading: () => {},
        settled: (outcome) => {
          this.pending = null;
          if (outcome.kind === "timeout") {
            resolve("timeout");
            return;
          }
          const { id: _id, ...result } = outcome.result;
          resolve(result as SideRunResult);
        },
      });
    });
  }

  /** Ends the runner's worker for good; a later run starts a fresh one. */
  destroy(): void {
    this.stop();
    this.call.destroy();
  }

  /** Abandons the run in progress, if any, as if its time were up. */
  stop(): void {
    const pending = this.pending;
    if (!pending) return;
    this.pending = null;
    this.call.abandon();
    pending("timeout");
  }
}
