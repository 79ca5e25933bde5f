// Which engine versions run here, as a native worker reports them, so that the
// titles name the version that actually runs.
import type { BackendFactory } from "./worker-client";

/** Asks a worker of its own; resolves with {flavor id: version}, or nothing when it can't say. */
export function askEngineVersions(makeBackend: BackendFactory): Promise<Record<string, string>> {
  return new Promise((resolve) => {
    let settled = false;
    const finish = (versions: Record<string, string>) => {
      if (settled) return;
      settled = true;
      backend.terminate();
      resolve(versions);
    };
    const backend = makeBackend({
      message: (message) => {
        if (!("engines" in message)) return;
        const versions: Record<string, string> = {};
        for (const engine of message.engines) {
          // The page runs javascript on its own web engine, never on the worker's node.
          for (const flavor of engine.flavors) if (flavor !== "javascript") versions[flavor] = engine.version;
        }
        finish(versions);
      },
      error: () => finish({}),
    });
    backend.post({ id: 1, engines: true });
  });
}
