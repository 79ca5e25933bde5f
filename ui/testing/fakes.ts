// Test doubles for the run clients: a clock that only moves when told, and a
// worker that records what it is sent and answers when the test says so.
import type { RunRequest, WorkerMessage } from "../run/protocol";
import type { Timers } from "../run/timers";
import type { WorkerClient, WorkerClientEvents } from "../run/worker-client";

export class FakeTimers implements Timers {
  private now = 0;
  private nextHandle = 1;
  private readonly pending = new Map<number, { at: number; callback: () => void }>();

  set(callback: () => void, ms: number): number {
    const handle = this.nextHandle++;
    this.pending.set(handle, { at: this.now + ms, callback });
    return handle;
  }

  clear(handle: number): void {
    this.pending.delete(handle);
  }

  /** Moves the clock on, firing every timer that falls due, in order. */
  advance(ms: number): void {
    const end = this.now + ms;
    for (;;) {
      let due: [number, { at: number; callback: () => void }] | null = null;
      for (const entry of this.pending) {
        if (entry[1].at <= end && (!due || entry[1].at < due[1].at)) due = entry;
      }
      if (!due) break;
      this.pending.delete(due[0]);
      this.now = due[1].at;
      due[1].callback();
    }
    this.now = end;
  }
}

export class FakeWorker implements WorkerClient {
  readonly posted: RunRequest[] = [];
  terminated = false;

  constructor(readonly events: WorkerClientEvents) {}

  post(request: RunRequest): void {
    this.posted.push(request);
  }

  terminate(): void {
    this.terminated = true;
  }

  answer(message: WorkerMessage): void {
    this.events.message(message);
  }
}

/** A client factory that keeps every worker it made. */
export function fakeWorkers(): { workers: FakeWorker[]; make: (events: WorkerClientEvents) => FakeWorker } {
  const workers: FakeWorker[] = [];
  return {
    workers,
    make: (events) => {
      const worker = new FakeWorker(events);
      workers.push(worker);
      return worker;
    },
  };
}
