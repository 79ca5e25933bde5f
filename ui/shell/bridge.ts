// The page's one way to the host: commands (JSON arguments in, a JSON value or
// a plain-text error out) and events in both directions.
//
// In the desktop window the host answers the `ipc` scheme and delivers events by
// calling `window.__quilvex.emit`; in quilvex-serve it answers `/ipc/{command}`
// on the page's own origin and delivers events as Server-Sent Events. Nothing
// else in the page knows the difference.

export type EventHandler = (payload: unknown) => void;

/** True inside the desktop window, false in a browser on quilvex-serve. */
export const inDesktop = typeof location !== "undefined" && location.protocol === "quilvex:";

const commandBase = inDesktop ? "ipc://localhost/" : "/ipc/";

/** A host command's failure; its message is the host's text, shown as it is. */
export class HostError extends Error {}

/**
 * quilvex-serve tells each page its id in the first event; the page sends it
 * with every command, so what the page starts (workers) belongs to it. The
 * window has one page and needs none.
 */
let pageId: Promise<string | null> = Promise.resolve(null);

async function send(command: string, body: BodyInit, headers: Record<string, string>): Promise<Response> {
  let response: Response;
  try {
    const page = await pageId;
    response = await fetch(commandBase + encodeURIComponent(command), {
      method: "POST",
      body,
      headers: page === null ? headers : { ...headers, "x-quilvex-page": page },
      credentials: "same-origin",
    });
  } catch (error) {
    throw new HostError(`Quilvex’s host didn’t answer: ${error instanceof Error ? error.message : String(error)}`);
  }
  if (!response.ok) throw new HostError(await response.text());
  return response;
}

/** Runs a host command with JSON arguments and returns its JSON answer (null for none). */
export async function invoke<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  // text/plain keeps the request simple, so the window's custom scheme needs no preflight.
  const response = await send(command, JSON.stringify(args), { "Content-Type": "text/plain;charset=UTF-8" });
  const text = await response.text();
  return (text === "" ? null : JSON.parse(text)) as T;
}

/** Runs a command that takes raw bytes with named headers (such as `path`). */
export async function invokeWithBytes<T>(
  command: string,
  bytes: Uint8Array<ArrayBuffer>,
  headers: Record<string, string>,
): Promise<T> {
  const response = await send(command, bytes, { ...headers, "Content-Type": "application/octet-stream" });
  const text = await response.text();
  return (text === "" ? null : JSON.parse(text)) as T;
}

/** Runs a command whose answer is raw bytes. */
export async function invokeForBytes(command: string, args: Record<string, unknown>): Promise<Uint8Array> {
  const response = await send(command, JSON.stringify(args), { "Content-Type": "text/plain;charset=UTF-8" });
  return new Uint8Array(await response.arrayBuffer());
}

const listeners = new Map<string, Set<EventHandler>>();
let eventSource: EventSource | null = null;

function deliver(name: string, payload: unknown): void {
  for (const handler of listeners.get(name) ?? []) {
    try {
      handler(payload);
    } catch (error) {
      console.error(error);
    }
  }
}

function connectEvents(): void {
  if (inDesktop) {
    (window as unknown as { __quilvex: unknown }).__quilvex = { emit: deliver };
    return;
  }
  if (eventSource) return;
  eventSource = new EventSource("/events");
  let named: (id: string) => void = () => {};
  pageId = new Promise((resolve) => (named = resolve));
  // Leaving (a reload, a closed tab) ends this page's workers at once.
  addEventListener("pagehide", () => {
    void pageId.then((page) => {
      if (page !== null) {
        void fetch(commandBase + "page_gone", { method: "POST", keepalive: true, headers: { "x-quilvex-page": page } });
      }
    });
  });
  eventSource.onmessage = (event: MessageEvent<string>) => {
    const { name, payload } = JSON.parse(event.data) as { name: string; payload: unknown };
    if (name === "page") named((payload as { id: string }).id);
    else deliver(name, payload);
  };
}

/** Listens to a host event; returns the function that stops listening. */
export function listen(name: string, handler: EventHandler): () => void {
  connectEvents();
  let handlers = listeners.get(name);
  if (!handlers) listeners.set(name, (handlers = new Set()));
  handlers.add(handler);
  return () => handlers.delete(handler);
}

/** Sends an event to the host. */
export function emit(name: string, payload: unknown): Promise<void> {
  return invoke<void>("emit", { name, payload });
}
