// Recording patterns in the history and stepping through it.
//
// A record is attempted 2 s after the last change of what an entry holds,
// when the pattern loses the focus, when a user edit replaces the whole
// pattern (the old one is kept), before the menu opens, before a workspace is
// applied, and at the first Alt+Up. Only a pattern that compiles in its flavor
// is kept; what "compiles" means depends on where the flavor runs, and some
// engines answer asynchronously, so every attempt takes its snapshot of the
// workspace at once and lands when the answer does.
import { type ChangeSet, type Extension, Prec, type Text, type Transaction } from "@codemirror/state";
import { EditorView, keymap } from "@codemirror/view";
import { programChange } from "../editors/editors";
import type { Action } from "../model/actions";
import { HISTORY_KEY, type HistoryEntry, recordEntry, sameEntry } from "../model/history";
import { writeKey } from "../model/persist";
import type { RunView, SessionState } from "../model/state";
import type { Store } from "../model/store";
import { SideRunner } from "../run/side-runner";
import type { Timers } from "../run/timers";
import type { WorkerClient, WorkerClientEvents } from "../run/worker-client";

/** How long after the last change a record is attempted. */
export const RECORD_DELAY_MS = 2_000;

/**
 * How a flavor's pattern is known to compile: by the web view's own RegExp
 * (`web`), by its engine in a worker (`engine`), by the last main run having
 * ended cleanly (`lastRun`: engines too heavy to ask twice), or not at all
 * (`never`: a Pomsky expression is not a pattern of any one engine).
 */
export type CompileRoute = "web" | "engine" | "lastRun" | "never";

const LAST_RUN_FLAVORS: ReadonlySet<string> = new Set(["python", "dotnet", "java", "icu"]);

export function compileRoute(flavor: string, isPomsky: boolean): CompileRoute {
  if (isPomsky) return "never";
  if (flavor === "javascript") return "web";
  return LAST_RUN_FLAVORS.has(flavor) ? "lastRun" : "engine";
}

/** The compile checks a record needs; a fake stands in for them in tests. */
export interface CompileCheck {
  /** The web view's RegExp accepts the pattern with these flags (g aside, which it never refuses). */
  web(pattern: string, flags: string): boolean;
  /** The flavor's engine compiles the pattern; false when the engine is not available. */
  engine(flavor: string, pattern: string, flags: string): Promise<boolean>;
}

export function webCompiles(pattern: string, flags: string): boolean {
  try {
    new RegExp(pattern, flags.replaceAll("g", ""));
    return true;
  } catch {
    return false;
  }
}

const KNOWN_LIMIT = 200;

/**
 * Asks the engines, through a worker of its own, whether patterns compile: a
 * run on an empty text. Questions are asked one at a time, in order, so an
 * answer never cancels an earlier question; patterns known to compile are
 * not asked about again.
 */
export class EngineCheck {
  private readonly runner: SideRunner;
  private queue: Promise<unknown> = Promise.resolve();
  private readonly asking = new Map<string, Promise<boolean>>();
  /** Keys of patterns that compiled, oldest first. */
  private readonly known = new Set<string>();
  private destroyed = false;

  constructor(makeClient: (events: WorkerClientEvents) => WorkerClient, timers?: Timers) {
    this.runner = new SideRunner(makeClient, 5_000, timers);
  }

  compiles(flavor: string, pattern: string, flags: string): Promise<boolean> {
    const key = JSON.stringify([flavor, flags, pattern]);
    if (this.known.has(key)) return Promise.resolve(true);
    const waiting = this.asking.get(key);
    if (waiting) return waiting;
    const answer = this.queue
      .then(() => (this.destroyed ? "timeout" : this.runner.run({ flavor, source: pattern, flags }, "")))
      .then((result) => {
        this.asking.delete(key);
        const ok = result !== "timeout" && result.ok;
        if (ok) this.remember(key);
        return ok;
      });
    this.queue = answer.catch(() => undefined);
    this.asking.set(key, answer);
    return answer;
  }

  destroy(): void {
    this.destroyed = true;
    this.runner.destroy();
  }

  private remember(key: string): void {
    this.known.add(key);
    if (this.known.size > KNOWN_LIMIT) this.known.delete(this.known.values().next().value as string);
  }
}

/**
 * Whether the latest main run has settled (answered, stopped, or needed no
 * engine) after the run view changed from `previous` to `next`. A run planned
 * for an engine leaves what is shown as it was; one that needed none (an
 * empty pattern, a failed Pomsky compile) replaces it in the same step. For
 * the same run, only the engine loading keeps it unsettled.
 */
export function runSettled(previous: RunView, next: RunView): boolean {
  if (next.latestId !== previous.latestId) return next.shown !== previous.shown;
  return next.loading === null;
}

/** What stepping and picking need of the editors. */
export interface HistoryEditors {
  load(field: "pattern" | "replacement", text: string): void;
}

export interface PatternHistoryDeps {
  store: Store<SessionState, Action>;
  isPomskyFlavor(flavor: string): boolean;
  /** The flags that run, as an entry records them. */
  effectiveFlags(state: SessionState): string;
  editors: HistoryEditors;
  check: CompileCheck;
  timers: Timers;
  /** Where the history is written on every change; null keeps it for the session. */
  storage: Storage | null;
  now?(): number;
}

interface Candidate {
  entry: HistoryEntry;
  route: CompileRoute;
}

/** What runs an entry touches: a change of any of these restarts the record timer. */
function recordedInputs(state: SessionState) {
  return {
    pattern: state.docs.pattern,
    flavor: state.flavor,
    selected: state.selected,
    replace: state.replace,
    replacement: state.docs.replacement,
    escapes: state.replacementEscapes,
  };
}

const registry = new WeakMap<object, PatternHistory>();

/** The pattern history of the session that owns `store`, once it is made. */
export function patternHistoryOf(store: object): PatternHistory | undefined {
  return registry.get(store);
}

export class PatternHistory {
  private timer: number | null = null;
  private settled = false;
  private steps: Promise<void> = Promise.resolve();
  private destroyed = false;
  private readonly stops: (() => void)[];

  constructor(private readonly deps: PatternHistoryDeps) {
    const { store } = deps;
    this.stops = [
      store.subscribe(recordedInputs, () => this.restartTimer()),
      store.subscribe(
        (state) => state.run,
        (run, previous) => {
          if (previous) this.settled = runSettled(previous, run);
        },
        { equal: Object.is },
      ),
      store.subscribe(
        (state) => state.history,
        (history) => writeKey(deps.storage, HISTORY_KEY, JSON.stringify(history)),
        { equal: Object.is },
      ),
    ];
    registry.set(store, this);
  }

  /**
   * Attempts to record the current pattern. The workspace is read now, so the
   * caller may change it at once; the entry lands when its compile check
   * answers. Resolves to whether it was recorded.
   */
  record(): Promise<boolean> {
    return this.attempt(this.candidate(this.deps.store.state));
  }

  /** Attempts to record `pattern`, which a user edit just replaced, with the rest of the workspace. */
  recordReplaced(pattern: string): Promise<boolean> {
    return this.attempt(this.candidate(this.deps.store.state, pattern));
  }

  /** Alt+Up: the first step records the current pattern, then each shows the next older entry. */
  stepOlder(): void {
    this.steps = this.steps.then(() => this.older()).catch((error: unknown) => console.error(error));
  }

  /** Alt+Down: the next newer entry, while stepping. */
  stepNewer(): void {
    this.steps = this.steps.then(() => this.newer()).catch((error: unknown) => console.error(error));
  }

  /** Applies an entry chosen in the menu, after recording the current pattern. */
  pick(entry: HistoryEntry): void {
    this.deps.store.dispatch({ type: "historyStepped", cursor: null });
    void this.record();
    this.apply(entry);
  }

  /** What the pattern editor needs: Alt+Up and Alt+Down, and the records on blur and on a whole replacement. */
  extension(): Extension {
    return patternHistoryKeys(this);
  }

  destroy(): void {
    this.destroyed = true;
    this.clearTimer();
    this.stops.forEach((stop) => stop());
    registry.delete(this.deps.store);
  }

  private candidate(state: SessionState, pattern = state.docs.pattern.toString()): Candidate | null {
    if (pattern === "") return null;
    const route = compileRoute(state.flavor, this.deps.isPomskyFlavor(state.flavor));
    if (route === "never") return null;
    const { run } = state;
    const clean = this.settled && run.engineError === null && run.shown.kind === "answer";
    if (route === "lastRun" && !clean) return null;

    const entry: HistoryEntry = { pattern, flags: this.deps.effectiveFlags(state), at: this.deps.now?.() ?? Date.now() };
    if (state.flavor !== "javascript") entry.flavor = state.flavor;
    if (state.replace) {
      entry.replacement = state.docs.replacement.toString();
      if (state.replacementEscapes) entry.replacementEscapes = true;
    }
    if (clean && run.shown.kind === "answer") entry.matches = run.shown.result.matches.length;
    return { entry, route };
  }

  private attempt(candidate: Candidate | null): Promise<boolean> {
    if (!candidate) return Promise.resolve(false);
    const { entry, route } = candidate;
    const { check } = this.deps;
    switch (route) {
      case "web":
        return Promise.resolve(check.web(entry.pattern, entry.flags) && this.land(entry));
      case "lastRun":
        return Promise.resolve(this.land(entry));
      case "engine":
        return check.engine(entry.flavor ?? "javascript", entry.pattern, entry.flags).then((ok) => ok && this.land(entry));
      case "never":
        return Promise.resolve(false);
    }
  }

  // While stepping, the entry shown is already in the history: recording it
  // again would only move it under the cursor. Anything else ends stepping.
  private land(entry: HistoryEntry): boolean {
    if (this.destroyed) return false;
    const { store } = this.deps;
    const { history, historyCursor } = store.state;
    if (historyCursor !== null) {
      const shown = history[historyCursor];
      if (shown && sameEntry(shown, entry)) return true;
      store.dispatch({ type: "historyStepped", cursor: null });
    }
    store.dispatch({ type: "historyChanged", history: recordEntry(store.state.history, entry) });
    return true;
  }

  private async older(): Promise<void> {
    const { store } = this.deps;
    let cursor = store.state.historyCursor;
    if (cursor === null) {
      const pattern = store.state.docs.pattern;
      const recorded = await this.record();
      // Typing while the engine answered: the user has moved on.
      if (store.state.docs.pattern !== pattern || store.state.historyCursor !== null) return;
      cursor = recorded ? 0 : -1;
    }
    this.show(cursor + 1);
  }

  private newer(): void {
    const cursor = this.deps.store.state.historyCursor;
    if (cursor !== null && cursor > 0) this.show(cursor - 1);
  }

  private show(index: number): void {
    const entry = this.deps.store.state.history[index];
    if (!entry) return;
    this.deps.store.dispatch({ type: "historyStepped", cursor: index });
    this.apply(entry);
  }

  /** Puts an entry into the workspace, keeping the tests and the text. */
  private apply(entry: HistoryEntry): void {
    const { store, editors } = this.deps;
    const replace = entry.replacement !== undefined;
    editors.load("pattern", entry.pattern);
    store.dispatch({
      type: "workspaceApplied",
      workspace: {
        flavor: entry.flavor ?? "javascript",
        flags: entry.flags,
        replace,
        ...(replace ? { replacementEscapes: entry.replacementEscapes === true } : {}),
        hadText: false,
      },
    });
    if (entry.replacement !== undefined) editors.load("replacement", entry.replacement);
  }

  private restartTimer(): void {
    this.clearTimer();
    if (this.destroyed || this.deps.store.state.historyCursor !== null) return;
    this.timer = this.deps.timers.set(() => {
      this.timer = null;
      void this.record();
    }, RECORD_DELAY_MS);
  }

  private clearTimer(): void {
    if (this.timer !== null) this.deps.timers.clear(this.timer);
    this.timer = null;
  }
}

/** The old pattern when a user edit replaced all of a pattern longer than one character; null otherwise. */
export function replacedPattern(old: Text, changes: ChangeSet, transactions: readonly Transaction[]): string | null {
  if (changes.empty || old.length <= 1 || transactions.some((tr) => tr.annotation(programChange))) return null;
  let whole = false;
  changes.iterChangedRanges((fromA, toA) => {
    if (fromA === 0 && toA === old.length) whole = true;
  });
  return whole ? old.toString() : null;
}

/** What the pattern editor's history keys and listeners call. */
export interface PatternHistoryTarget {
  stepOlder(): void;
  stepNewer(): void;
  record(): Promise<boolean>;
  recordReplaced(pattern: string): Promise<boolean>;
}

/**
 * Alt+Up and Alt+Down step through the history (ahead of the default keys,
 * which would move a line), the pattern's losing the focus records it, and
 * so does a user edit that replaces it whole. The listener runs before the
 * store hears of the edit, so the workspace read with the old pattern is
 * still the old one's.
 */
export function patternHistoryKeys(target: PatternHistoryTarget): Extension {
  return [
    Prec.high(
      keymap.of([
        { key: "Alt-ArrowUp", run: () => (target.stepOlder(), true) },
        { key: "Alt-ArrowDown", run: () => (target.stepNewer(), true) },
      ]),
    ),
    EditorView.domEventHandlers({
      blur: () => {
        void target.record();
        return false;
      },
    }),
    EditorView.updateListener.of((update) => {
      if (!update.docChanged) return;
      const old = replacedPattern(update.startState.doc, update.changes, update.transactions);
      if (old !== null) void target.recordReplaced(old);
    }),
  ];
}
