// The page's side of a matching worker: one object per run loop or SideRunner.
//
// It hides where a flavor runs. `javascript` runs in a Web Worker on the web
// view's own regex; every other flavor runs in a native worker process. Both
// backends are made on first use, and each keeps its own text cache, so the
// client remembers the latest text and hands it to a backend that lacks it.
import { invoke, invokeWithBytes, listen } from "../shell/bridge";
import { withMatches } from "./packed-matches";
import type { EnginesReport, EnginesRequest, PomskyReport, PomskyRequest, RunRequest, WorkerMessage } from "./protocol";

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

/** What a backend reports: run messages, and (native workers) the engines and Pomsky reports. */
export interface BackendEvents {
  message(message: WorkerMessage | EnginesReport | PomskyReport): void;
  error(message: string): void;
}

/** One place a flavor can run: a Web Worker, a native worker process. */
export interface Backend {
  post(request: RunRequest | EnginesRequest | PomskyRequest): void;
  terminate(): void;
}

export type BackendFactory = (events: BackendEvents) => Backend;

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
  private guardedEvents(): BackendEvents {
    return {
      message: (message) => {
        if (!this.terminated && !("engines" in message) && !("pomsky" in message)) this.events.message(message);
      },
      error: (message) => {
        if (!this.terminated) this.events.error(message);
      },
    };
  }
}

/** The `javascript` flavor's Web Worker; its answers bring their matches packed (see packed-matches.ts). */
export function webWorkerBackend(scriptUrl: string): BackendFactory {
  return (events) => {
    const worker = new Worker(scriptUrl, { type: "module" });
    worker.onmessage = (event: MessageEvent<WorkerMessage>) => events.message(withMatches(event.data));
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
 * A quilvex-worker process owned by the host: started on first use, fed its
 * requests as JSON, its messages back as `worker-message` events. A worker
 * that ends without being told to is a failure of the whole worker.
 */
export function nativeWorkerBackend(): BackendFactory {
  const encoder = new TextEncoder();
  return (events) => {
    let id: number | null = null;
    let ended = false;
    const waiting: (RunRequest | EnginesRequest | PomskyRequest)[] = [];
    const fail = (error: unknown) => {
      if (ended) return;
      ended = true;
      events.error(error instanceof Error ? error.message : String(error));
    };
    // Runs ask for their matches packed; the client unpacks them.
    const send = (workerId: number, request: RunRequest | EnginesRequest | PomskyRequest) =>
      invokeWithBytes("worker_post", encoder.encode(JSON.stringify("source" in request ? { ...request, packed: true } : request)), {
        worker: String(workerId),
      }).catch(fail);
    const stopMessages = listen("worker-message", (payload) => {
      const { id: from, message } = payload as { id: number; message: WorkerMessage | EnginesReport | PomskyReport };
      if (from === id && !ended) events.message(withMatches(message));
    });
    const stopExits = listen("worker-exit", (payload) => {
      const { id: from, status } = payload as { id: number; status: number };
      if (from === id) fail(`the worker process ended (status ${status})`);
    });
    const started = invoke<{ id: number }>("worker_start").then(
      (answer) => {
        id = answer.id;
        for (const request of waiting.splice(0)) void send(answer.id, request);
        return answer.id;
      },
      (error: unknown) => {
        fail(error);
        return null;
      },
    );
    return {
      post: (request) => {
        if (ended) return;
        if (id === null) waiting.push(request);
        else void send(id, request);
      },
      terminate: () => {
        ended = true;
        stopMessages();
        stopExits();
        void started.then((workerId) => {
          if (workerId !== null) void invoke("worker_terminate", { id: workerId }).catch(() => {});
        });
      },
    };
  };
}
