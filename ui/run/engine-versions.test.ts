import { describe, expect, it } from "vitest";
import { askEngineVersions } from "./engine-versions";
import type { BackendEvents } from "./worker-client";

describe("askEngineVersions", () => {
  it("maps each engine's flavors to its version and lets the worker go", async () => {
    let terminated = false;
    const versions = askEngineVersions((events: BackendEvents) => ({
      post: (request) => {
        expect(request).toEqual({ id: 1, engines: true });
        queueMicrotask(() =>
          events.message({ id: 1, engines: [{ name: "PCRE2", version: "10.42", flavors: ["pcre2", "pomsky-pcre2"] }] }),
        );
      },
      terminate: () => (terminated = true),
    }));
    expect(await versions).toEqual({ pcre2: "10.42", "pomsky-pcre2": "10.42" });
    expect(terminated).toBe(true);
  });

  it("answers nothing when the worker fails", async () => {
    const versions = askEngineVersions((events: BackendEvents) => ({
      post: () => queueMicrotask(() => events.error("no worker")),
      terminate: () => {},
    }));
    expect(await versions).toEqual({});
  });
});
