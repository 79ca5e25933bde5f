// The page's start: load the core, put the workspace together, connect it to
// the host.
import { createApp } from "./app/app";
import { loadCore } from "./core/core";
import { askEngineVersions } from "./run/engine-versions";
import { browserTimers } from "./run/timers";
import { nativeWorkerBackend, RoutingWorkerClient, webWorkerBackend } from "./run/worker-client";
import { inDesktop, invoke, listen } from "./shell/bridge";
import { bindCommands } from "./app/menu";
import { isField } from "./commands/keymap";
import { openSettings } from "./panels/settings";

function localStorageOrNull(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

async function start(): Promise<void> {
  const core = await loadCore();
  const app = createApp({
    core,
    storage: localStorageOrNull(),
    timers: browserTimers,
    makeClient: (events) =>
      new RoutingWorkerClient(events, webWorkerBackend("/assets/javascript-worker.js"), nativeWorkerBackend()),
    pomskyBackend: nativeWorkerBackend(),
    webEngine: core.value("webEngineName", { userAgent: navigator.userAgent }),
    inApp: inDesktop,
    root: document,
  });
  app.editors.pattern.focus();
  void askEngineVersions(nativeWorkerBackend()).then((versions) => {
    if (Object.keys(versions).length === 0) return;
    app.catalogue.useVersions(versions);
    app.store.dispatch({ type: "catalogueChanged" });
  });
  bindCommands(app, inDesktop, { settings: openSettings });
  // The web view's own context menu only where it helps: over text the user edits, and code.
  if (inDesktop) {
    addEventListener("contextmenu", (event) => {
      if (!isField(event.target) && !(event.target instanceof Element && event.target.closest("pre, code"))) {
        event.preventDefault();
      }
    });
  }

  // Files named on the command line, or handed over by a second start: the last one opens.
  const openRequested = async () => {
    try {
      const paths = await invoke<string[]>("take_open_requests");
      const last = paths.at(-1);
      if (last !== undefined) await app.commands.openPath(last);
    } catch (error) {
      console.warn("Couldn’t take the open requests:", error);
    }
  };
  listen("open-requests", () => void openRequested());
  void openRequested();
}

start().catch((error: unknown) => {
  const message = error instanceof Error ? error.message : String(error);
  const status = document.getElementById("status");
  if (status) status.textContent = `Quilvex couldn’t start: ${message}`;
  console.error(error);
});
