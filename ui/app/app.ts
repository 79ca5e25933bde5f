// The workspace put together: the store and its reducer, the editors, the
// main run, the panels and the subscribers that store and time. Everything it
// starts, `destroy` ends.
import { findPastedPatterns } from "../analysis/convert";
import { PatternAnalysis } from "../analysis/pattern";
import { Catalogue } from "../catalogue";
import { ConvertBarController } from "../commands/convert";
import { Commands } from "../commands/commands";
import { EngineCheck, PatternHistory, webCompiles } from "../commands/history";
import type { Core } from "../core/core";
import { Editors } from "../editors/editors";
import { isExtendedMode } from "../editors/one-line";
import { syncEditors } from "../editors/sync";
import type { Action } from "../model/actions";
import { Derivations } from "../model/derive";
import { HISTORY_KEY, readHistory } from "../model/history";
import { createReducer } from "../model/reducer";
import { type Saver, saveWorkspaceOnChange, stateFromStored } from "../model/saver";
import { readRecent, RECENT_KEY } from "../model/recent";
import { readSettings, readTheme, SETTINGS_KEY, THEME_KEY } from "../model/settings";
import { loadWorkspace, readKey, writeKey } from "../model/persist";
import type { SessionState } from "../model/state";
import { Store } from "../model/store";
import { mountLayout } from "../panels/layout";
import { goToMatch, matchKeys } from "../panels/matches/navigation";
import { applySettings } from "../panels/settings/apply";
import { TestDetailRuns } from "../panels/tests";
import type { PanelContext } from "../panels/panel";
import { MainRun } from "../run/main-run";
import { PomskyCompiler } from "../run/pomsky";
import type { Timers } from "../run/timers";
import type { BackendFactory, WorkerClient, WorkerClientEvents } from "../run/worker-client";
import { showToast } from "../shell/toast";
import { Sharing } from "../share";
import { installTooltips } from "../shell/tooltip";
import { runGraceClock } from "./grace";

export interface AppDeps {
  core: Core;
  storage: Storage | null;
  timers: Timers;
  makeClient(events: WorkerClientEvents): WorkerClient;
  /** A native worker of its own for the Pomsky compiler. */
  pomskyBackend: BackendFactory;
  webEngine: string | null;
  inApp: boolean;
  /** The page skeleton the panels and editors draw into. */
  root: ParentNode;
}

export interface App {
  store: Store<SessionState, Action>;
  catalogue: Catalogue;
  editors: Editors;
  commands: Commands;
  /** The pattern history: `record()` is what a recording apply calls first. */
  history: PatternHistory;
  /** The share dialog and the links in the page's address. */
  sharing: Sharing;
  destroy(): void;
}

/** A file dropped on the test text opens: a project by its name, else as the text. */
function openDroppedFiles(editors: Editors, commands: Commands): () => void {
  const target = editors.text.dom;
  const onDrop = (event: DragEvent) => {
    const file = event.dataTransfer?.files[0];
    if (!file) return;
    event.preventDefault();
    event.stopPropagation();
    void commands.openDropped(file);
  };
  target.addEventListener("drop", onDrop, true);
  return () => target.removeEventListener("drop", onDrop, true);
}

function element(root: ParentNode, id: string): HTMLElement {
  const found = root.querySelector<HTMLElement>(`#${id}`);
  if (!found) throw new Error(`The page has no #${id}.`);
  return found;
}

export function createApp(deps: AppDeps): App {
  const catalogue = new Catalogue(deps.core);
  const analysis = new PatternAnalysis(deps.core);
  const derive = new Derivations(catalogue, analysis);
  const settings = readSettings(readKey(deps.storage, SETTINGS_KEY));
  const stored = loadWorkspace(deps.storage, (value) => catalogue.isFlavorId(value));
  const initial = {
    ...stateFromStored(stored, settings),
    theme: readTheme(readKey(deps.storage, THEME_KEY)),
    recent: readRecent(readKey(deps.storage, RECENT_KEY)),
    history: readHistory(readKey(deps.storage, HISTORY_KEY), (value) => catalogue.isFlavorId(value)),
  };
  const store = new Store(
    createReducer({
      isPomskyFlavor: (flavor) => catalogue.isPomskyFlavor(flavor),
      effectiveFlags: (flavor, selected) => catalogue.effectiveFlags(flavor, selected),
      parsesCleanly: (flavor, pattern, flags) => analysis.parsesCleanly(flavor, pattern, flags),
    }),
    initial,
  );
  const effectiveFlags = (state: SessionState) => derive.effectiveFlags(state.flavor, state.selected);

  // A worker of its own answers whether a pattern compiles, apart from the main run.
  const engineCheck = new EngineCheck(deps.makeClient, deps.timers);
  const patternHistory = new PatternHistory({
    store,
    isPomskyFlavor: (flavor) => catalogue.isPomskyFlavor(flavor),
    effectiveFlags,
    editors: { load: (field, text) => editors.load(field, text) },
    check: { web: webCompiles, engine: (flavor, pattern, flags) => engineCheck.compiles(flavor, pattern, flags) },
    timers: deps.timers,
    storage: deps.storage,
  });

  const { root } = deps;
  const editors: Editors = new Editors(
    {
      pattern: element(root, "pattern-editor"),
      replacement: element(root, "replace-editor"),
      text: element(root, "text-editor"),
      result: element(root, "result-editor"),
    },
    initial.docs,
    { pomsky: false, flags: "", quotes: false, hasX: false },
    {
      changed: (field, doc, origin) => store.dispatch({ type: "documentChanged", field, doc, origin }),
      focus: (field, focused) => {
        if (focused) store.dispatch({ type: "editorFocused", field });
        else if (field === "pattern") store.dispatch({ type: "patternBlurred" });
      },
    },
    {
      joined: (hasX) =>
        showToast("Pasted on one line: line breaks became \\n." + (hasX ? " With x on, lines stay lines." : "")),
      refused: () => showToast("The replacement is one line: write a line break as \\n, with the \\n switch on."),
      codePasted: (text) => {
        const patterns = findPastedPatterns(deps.core, text);
        if (patterns.length === 0) return false;
        // Offered once the paste is in: the paste itself hides the bar.
        queueMicrotask(() => convertBar.showPasted(patterns));
        return true;
      },
    },
    {
      pattern: [
        patternHistory.extension(),
        matchKeys(
          (direction) => goToMatch(store, editors.text, direction),
          (): boolean =>
            catalogue.isPomskyFlavor(store.state.flavor) ||
            isExtendedMode(editors.pattern.state.doc.toString(), effectiveFlags(store.state)),
        ),
      ],
    },
  );
  let saver: Saver | null = null;
  const convertBar = new ConvertBarController({
    store,
    core: deps.core,
    catalogue,
    editors,
    makeClient: deps.makeClient,
    timers: deps.timers,
  });
  const commands = new Commands({
    store,
    catalogue,
    editors,
    webEngine: deps.webEngine,
    storeNow: () => saver?.flush(),
    convert: convertBar,
    firstCodeLanguage: (flavor) => {
      const answer = deps.core.call("generateCode", { flavor: catalogue.runFlavor(flavor), pattern: "", flags: "" });
      return answer.ok ? (answer.value.languages[0]?.id ?? "") : "";
    },
  });
  commands.recordHistory = () => void patternHistory.record();
  let mainRun: MainRun | null = null;
  const pomsky = new PomskyCompiler(deps.pomskyBackend, () => {
    const state = store.state;
    if (!catalogue.isPomskyFlavor(state.flavor)) return;
    mainRun?.schedule();
    // The Explain tab explains the regex Pomsky made, so the answer goes into the state.
    const source = state.docs.pattern.toString();
    const target = catalogue.runFlavor(state.flavor);
    const compiled = pomsky.lookup(source, target);
    if (compiled) store.dispatch({ type: "pomskyAnswered", answer: { source, target, regex: compiled.regex } });
  });
  mainRun = new MainRun({ store, catalogue, derive, pomsky, makeClient: deps.makeClient, timers: deps.timers });
  const runMain = mainRun;
  const testRuns = new TestDetailRuns({
    store,
    makeClient: deps.makeClient,
    timers: deps.timers,
    currentRun: (state) => runMain.currentRun(state),
  });

  const context: PanelContext = {
    store,
    dispatch: (action) => store.dispatch(action),
    catalogue,
    derive,
    commands,
    editors,
    core: deps.core,
    webEngine: deps.webEngine,
    inApp: deps.inApp,
    makeClient: deps.makeClient,
  };
  const stops = [
    syncEditors(store, editors, catalogue, derive, deps.core),
    runGraceClock(store, deps.timers),
    mountLayout(context, root),
    applySettings(store, deps.storage, document.documentElement),
    store.subscribe(
      (state) => state.recent,
      (recent) => writeKey(deps.storage, RECENT_KEY, JSON.stringify(recent)),
      { equal: Object.is },
    ),
    openDroppedFiles(editors, commands),
    installTooltips(document),
  ];
  saver = saveWorkspaceOnChange(store, deps.storage, deps.timers, effectiveFlags);
  const sharing = new Sharing({
    store,
    catalogue,
    commands,
    webEngine: deps.webEngine,
    inDesktop: deps.inApp,
    window,
    overlays: element(root, "overlays"),
  });
  const shareButton = element(root, "share-button");
  const openShare = () => sharing.openDialog();
  shareButton.addEventListener("click", openShare);
  stops.push(() => shareButton.removeEventListener("click", openShare));
  void sharing.openFromAddress();
  mainRun.schedule();
  void commands.project.checkAtStart(stored.text !== undefined);

  return {
    store,
    catalogue,
    editors,
    commands,
    history: patternHistory,
    sharing,
    destroy() {
      saver?.destroy();
      sharing.destroy();
      stops.forEach((stop) => stop());
      mainRun?.destroy();
      testRuns.destroy();
      convertBar.destroy();
      pomsky.terminate();
      commands.destroy();
      editors.destroy();
      patternHistory.destroy();
      engineCheck.destroy();
    },
  };
}
