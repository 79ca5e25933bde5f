// The page's start: load the core, read the stored workspace, build the workspace.
import { PatternAnalysis } from "./analysis/pattern";
import { Catalogue } from "./catalogue";
import { loadCore } from "./core/core";
import { browserTimers } from "./run/timers";
import { inDesktop, invoke, listen } from "./shell/bridge";
import { installMenuBar, windowActions } from "./shell/menu-bar";
import { askEngineVersions } from "./run/engine-versions";
import { PomskyCompiler } from "./run/pomsky";
import { nativeWorkerBackend, RoutingWorkerClient, webWorkerBackend } from "./run/worker-client";
import { loadWorkspace } from "./workspace/storage";
import { Workspace, type WorkspaceElements } from "./workspace/workspace";

function element<T extends HTMLElement>(id: string): T {
  const found = document.getElementById(id);
  if (!found) throw new Error(`The page has no #${id}.`);
  return found as T;
}

function localStorageOrNull(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

async function start(): Promise<void> {
  const core = await loadCore();
  const catalogue = new Catalogue(core);
  const webEngine = core.value<string | null>("webEngineName", { userAgent: navigator.userAgent });
  const storage = localStorageOrNull();
  const elements: WorkspaceElements = {
    left: element("left"),
    flavorMenu: element("flavor"),
    dialectMenu: element("dialect"),
    flags: element("flags"),
    patternField: element("pattern-field"),
    patternEditor: element("pattern-editor"),
    patternFlags: element("pattern-flags"),
    error: element("error"),
    engineWarning: element("engine-warning"),
    engineWarningWhy: element("engine-warning-why"),
    replaceRow: element("replace-row"),
    replaceEditor: element("replace-editor"),
    escapes: element("replace-escapes"),
    findMode: element("find-mode"),
    replaceToggle: element("replace-toggle"),
    textEditor: element("text-editor"),
    textFile: element("text-file"),
    resultPane: element("result-pane"),
    resultEditor: element("result-editor"),
    resultCount: element("result-count"),
    resultCopy: element("result-copy"),
    status: element("status"),
  };
  let workspace: Workspace | null = null;
  const pomsky = new PomskyCompiler(nativeWorkerBackend(), () => workspace?.pomskyAnswered());
  workspace = new Workspace({
    catalogue,
    analysis: new PatternAnalysis(core),
    pomsky,
    elements,
    stored: loadWorkspace(storage, (value) => catalogue.isFlavorId(value)),
    storage,
    makeClient: (events) =>
      new RoutingWorkerClient(events, webWorkerBackend("/assets/javascript-worker.js"), nativeWorkerBackend()),
    timers: browserTimers,
    webEngine,
    inApp: inDesktop,
  });
  workspace.pattern.focus();
  void askEngineVersions(nativeWorkerBackend()).then((versions) => {
    if (Object.keys(versions).length === 0) return;
    catalogue.useVersions(versions);
    workspace.redrawCatalogue();
  });
  if (inDesktop) void installMenuBar(windowActions());

  // Files named on the command line, or handed over by a second start: the last one opens.
  const openRequested = async () => {
    try {
      const paths = await invoke<string[]>("take_open_requests");
      const last = paths.at(-1);
      if (last !== undefined) await workspace.openTextFile(last);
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
