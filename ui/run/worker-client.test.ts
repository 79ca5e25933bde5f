import { describe, expect, it } from "vitest";
import type { RunRequest } from "./protocol";
import type { EnginesRequest } from "./protocol";
import { RoutingWorkerClient, type Backend, type BackendEvents } from "./worker-client";

function recordingBackend(log: (RunRequest | EnginesRequest)[], terminated: string[], name: string) {
  return (_events: BackendEvents): Backend => ({
    post: (request) => log.push(request as RunRequest | EnginesRequest),
    terminate: () => terminated.push(name),
  });
}

describe("RoutingWorkerClient", () => {
  it("gives each backend the latest text the first time it needs it", () => {
    const web: RunRequest[] = [];
    const native: RunRequest[] = [];
    const terminated: string[] = [];
    const none = { message: () => {}, error: () => {} };
    const client = new RoutingWorkerClient(
      none,
      recordingBackend(web, terminated, "web"),
      recordingBackend(native, terminated, "native"),
    );
    client.post({ id: 1, flavor: "javascript", source: "a", flags: "", text: "one" });
    client.post({ id: 2, flavor: "pcre2", source: "a", flags: "" });
    client.post({ id: 3, flavor: "pcre2", source: "b", flags: "" });
    client.post({ id: 4, flavor: "javascript", source: "a", flags: "", text: "two" });
    client.post({ id: 5, flavor: "pcre2", source: "a", flags: "" });
    expect(web.map((r) => r.text)).toEqual(["one", "two"]);
    expect(native.map((r) => r.text)).toEqual(["one", undefined, "two"]);
    client.terminate();
    expect(terminated.sort()).toEqual(["native", "web"]);
  });

  it("drops what a backend says after terminate", () => {
    const messages: unknown[] = [];
    let backendEvents: BackendEvents | null = null;
    const client = new RoutingWorkerClient(
      { message: (m) => messages.push(m), error: (e) => messages.push(e) },
      recordingBackend([], [], "web"),
      (events) => {
        backendEvents = events;
        return { post: () => {}, terminate: () => {} };
      },
    );
    client.post({ id: 7, flavor: "pcre2", source: "a", flags: "", text: "" });
    backendEvents!.message({ id: 7, ok: false, error: "late" });
    client.terminate();
    backendEvents!.message({ id: 7, ok: false, error: "later" });
    backendEvents!.error("gone");
    expect(messages).toEqual([{ id: 7, ok: false, error: "late" }]);
  });
});
