// The page's side of a matching worker: one object per run loop or SideRunner.
//
// It hides where a flavor runs. `javascript` runs in a Web Worker on the web
// view's own regex; every other flavor runs in a native worker process. Both
// backends are made on first use, and each keeps its own text cache, so the
// client remembers the latest text and hands it to a backend that lacks it.
import type { RunRequest, WorkerMessage } from "./protocol";

export interface WorkerClient {
  /** Sends a request; its `text`, when present, becomes the client's text. */
  post(request: RunRequest): void;
  /** Ends both backends at once. The client is unusable afterwards. */
  terminate(): void;
}

export interface WorkerClientEvents {
  message(message: WorkerMessage): void;
  /** The worker failed as a whole, not in answer to a message. */
  error(message: string): void;
}

/** One place a flavor can run: a Web Worker, a native worker process. */
export interface Backend {
  post(request: RunRequest): void;
  terminate(): void;
}

export type BackendFactory = (events: WorkerClientEvents) => Backend;

export class RoutingWorkerClient implements WorkerClient {
  private readonly backends = new Map<"web" | "native", { backend: Backend; hasText: boolean }>();
  private text = "";
  private terminated = false;

  constructor(
    private readonly events: WorkerClientEvents,
    private readonly makeWeb: BackendFactory,
    private readonly makeNative: BackendFactory,
  ) {}

  post(request: RunRequest): void {
    if (this.terminated) return;
    if (request.text !== undefined) {
      this.text = request.text;
      for (const entry of this.backends.values()) entry.hasText = false;
    }
    const kind = request.flavor === "javascript" ? "web" : "native";
    let entry = this.backends.get(kind);
    if (!entry) {
      const make = kind === "web" ? this.makeWeb : this.makeNative;
      entry = { backend: make(this.guardedEvents()), hasText: false };
      this.backends.set(kind, entry);
    }
    const outgoing: RunRequest = { ...request };
    if (entry.hasText) delete outgoing.text;
    else outgoing.text = this.text;
    entry.hasText = true;
    entry.backend.post(outgoing);
  }

  terminate(): void {
    this.terminated = true;
    for (const { backend } of this.backends.values()) backend.terminate();
    this.backends.clear();
  }

  // A terminated worker may still have a message in the queue; it must not land.
  private guardedEvents(): WorkerClientEvents {
    return {
      message: (message) => {
        if (!this.terminated) this.events.message(message);
      },
      error: (message) => {
        if (!this.terminated) this.events.error(message);
      },
    };
  }
}

/** The `javascript` flavor's Web Worker. */
export function webWorkerBackend(scriptUrl: string): BackendFactory {
  return (events) => {
    const worker = new Worker(scriptUrl, { type: "module" });
    worker.onmessage = (event: MessageEvent<WorkerMessage>) => events.message(event.data);
    worker.onerror = (event: ErrorEvent) => {
      event.preventDefault();
      events.error(event.message || "an unknown error");
    };
    return {
      post: (request) => worker.postMessage(request),
      terminate: () => worker.terminate(),
    };
  };
}

/**
 * Stands where the native worker process will: it answers every run honestly
 * that the flavor's engine cannot run here yet.
 */
export function unavailableBackend(labelOf: (flavor: string) => string): BackendFactory {
  return (events) => {
    let alive = true;
    return {
      post: (request) => {
        queueMicrotask(() => {
          if (!alive) return;
          events.message({
            id: request.id,
            ok: false,
            error: `The ${labelOf(request.flavor)} engine isn’t available yet.`,
          });
        });
      },
      terminate: () => {
        alive = false;
      },
    };
  };
}
