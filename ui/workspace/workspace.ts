// The live workspace: the document the user edits, and the one place its state
// changes. Every edit of the pattern, flags, flavor, replacement, escapes switch
// or text schedules a run; the answer is spread over the text's marks, the
// status line, the result view and the error line.
import type { ViewUpdate } from "@codemirror/view";
import { EditorView } from "@codemirror/view";
import type { GroupEntry, LeadingModes, PatternAnalysis } from "../analysis/pattern";
import type { ReplacementToken } from "../analysis/replacement";
import type { Catalogue, FlavorId } from "../catalogue";
import { type PatternMark, type PomskyCompiler, type PomskyStep, pomskyStep } from "../run/pomsky";
import type { RunResult, RunSuccess } from "../run/protocol";
import type { Timers } from "../run/timers";
import type { WorkerClient, WorkerClientEvents } from "../run/worker-client";
import { showToast } from "../shell/toast";
import { createField, createResultEditor, createTextEditor, programChange, replaceDocument } from "./editors";
import { lintMarks, setInsertionMarks, setLintMarks, setMatchMarks } from "./marks";
import { isExtendedMode } from "./one-line";
import { type PlannedRun, RunLoop, type RunSink } from "./run-loop";
import { saveWorkspace, SAVE_DELAY_MS, type StoredWorkspace, storedRecord } from "./storage";
import { type OpenedFile, readTextFile, textLabel } from "./text-file";
import {
  engineMenuEntries,
  escapesSwitchState,
  fillEngineMenu,
  fillFlagButtons,
  hasQuotes,
  showFlavorInMenus,
} from "./toolbar";

export const TYPING_GRACE_MS = 800;

export interface WorkspaceElements {
  left: HTMLElement;
  flavorMenu: HTMLSelectElement;
  dialectMenu: HTMLSelectElement;
  flags: HTMLElement;
  patternField: HTMLElement;
  patternEditor: HTMLElement;
  patternFlags: HTMLElement;
  error: HTMLElement;
  engineWarning: HTMLElement;
  engineWarningWhy: HTMLButtonElement;
  replaceRow: HTMLElement;
  replaceEditor: HTMLElement;
  escapes: HTMLButtonElement;
  findMode: HTMLButtonElement;
  replaceToggle: HTMLButtonElement;
  textEditor: HTMLElement;
  textFile: HTMLElement;
  resultPane: HTMLElement;
  resultEditor: HTMLElement;
  resultCount: HTMLElement;
  resultCopy: HTMLButtonElement;
  status: HTMLElement;
}

export interface WorkspaceDeps {
  catalogue: Catalogue;
  analysis: PatternAnalysis;
  /** Compiles Pomsky patterns; its `changed` callback must call `Workspace.pomskyAnswered`. */
  pomsky: PomskyCompiler;
  elements: WorkspaceElements;
  stored: StoredWorkspace;
  storage: Storage | null;
  makeClient(events: WorkerClientEvents): WorkerClient;
  timers: Timers;
  /** The web view's own regex engine ("V8", "JavaScriptCore", …), when known. */
  webEngine: string | null;
  /** True inside the desktop application, false in a browser. */
  inApp: boolean;
}

const grouped = (n: number) => n.toLocaleString("en-US");

/** The status line of a successful run. */
export function statusLine(result: RunSuccess): string {
  const n = result.matches.length;
  return (
    `${n}${result.truncated ? "+" : ""} ${n === 1 ? "match" : "matches"}${result.mayHaveGivenUp ? " or more" : ""}` +
    ` · ${result.elapsed.toFixed(1)} ms${result.engine ? ` · ${result.engine}` : ""}`
  );
}

/** The count over the result view. */
export function replacementCount(count: number, marked: number): string {
  return (
    `${grouped(count)} ${count === 1 ? "replacement" : "replacements"}` +
    (marked < count ? ` (the first ${grouped(marked)} marked)` : "")
  );
}

export class Workspace {
  private flavor: FlavorId;
  private patternFlavor: FlavorId;
  private readonly selected: Set<string>;
  private replaceMode: boolean;
  private replacementEscapes: boolean;
  private file: OpenedFile | null;
  /** The pattern's groups as the current flavor reads it; they name the matches' groups. */
  private patternGroups: GroupEntry[] = [];
  private leading: LeadingModes = { letters: "", source: "" };
  /** The replacement as the current flavor reads it, against the current pattern's groups. */
  private replacementRead: ReplacementToken[] = [];
  private patternMarks: readonly PatternMark[] = [];

  readonly pattern: EditorView;
  readonly replacement: EditorView;
  readonly text: EditorView;
  readonly result: EditorView;

  private readonly runLoop: RunLoop;
  private runQueued = false;
  private engineError: string | null = null;
  private grace = false;
  private graceTimer: number | null = null;
  private saveTimer: number | null = null;
  /** The engine family's dialect last chosen, by engine id, for this session. */
  private readonly lastDialect = new Map<string, FlavorId>();

  constructor(private readonly deps: WorkspaceDeps) {
    const { catalogue, elements, stored } = deps;
    this.flavor = stored.flavor ?? "javascript";
    this.patternFlavor = stored.patternFlavor ?? this.flavor;
    this.selected = new Set(stored.flags);
    this.replaceMode = stored.replace ?? false;
    this.replacementEscapes = stored.replacementEscapes ?? false;
    this.file = stored.file ? { ...stored.file } : null;

    this.pattern = createField({
      field: "pattern",
      parent: elements.patternEditor,
      doc: stored.pattern,
      placeholder: "regular expression",
      label: "Pattern",
      multiline: () => this.patternIsMultiline(),
      quotes: () => hasQuotes(catalogue.runFlavor(this.flavor)),
      joined: () =>
        showToast(
          "Pasted on one line: line breaks became \\n." +
            (catalogue.hasFlag(this.flavor, "x") ? " With x on, lines stay lines." : ""),
        ),
      refused: () => {},
      onUpdate: (update) => this.patternUpdated(update),
      extensions: [lintMarks],
    });
    this.replacement = createField({
      field: "replacement",
      parent: elements.replaceEditor,
      doc: stored.replacement ?? "",
      placeholder: "replacement: $1, $<name>, or $& for the whole match",
      label: "Replacement",
      multiline: () => false,
      quotes: () => false,
      joined: () => {},
      refused: () => showToast("The replacement is one line: write a line break as \\n, with the \\n switch on."),
      onUpdate: (update) => {
        if (update.docChanged) this.changed();
      },
    });
    this.text = createTextEditor(elements.textEditor, stored.text ?? "", (update) => {
      if (!update.docChanged) return;
      const edited = update.transactions.some((tr) => tr.docChanged && !tr.annotation(programChange));
      if (edited && this.file) this.file.edited = true;
      this.drawTextLabel(null);
      this.scheduleRun();
    });
    this.result = createResultEditor(elements.resultEditor);

    this.runLoop = new RunLoop({
      makeClient: deps.makeClient,
      timers: deps.timers,
      labelOf: (flavor) => (catalogue.isFlavorId(flavor) ? catalogue.get(flavor).label : flavor),
      sink: this.sink(),
    });

    this.wireToolbar();
    this.drawTextLabel(null);
    this.showFlavor();
    this.showMode();
    this.refreshAnalysis();
    this.scheduleRun();
  }

  /** Redraws what shows the catalogue's titles, after they changed (engine versions arrived). */
  redrawCatalogue(): void {
    const { catalogue, elements, webEngine, inApp } = this.deps;
    fillEngineMenu(elements.flavorMenu, engineMenuEntries(catalogue, webEngine, inApp));
    showFlavorInMenus(catalogue, this.flavor, elements.flavorMenu, elements.dialectMenu, webEngine, inApp);
  }

  /**
   * The triple every run uses: run flavor, source and effective flags. A
   * Pomsky pattern is compiled first: null while the compiler is asked or when
   * it made nothing.
   */
  currentRun(): { flavor: FlavorId; source: string; flags: string } | null {
    const step = this.pomskyStep();
    if (step) return step.kind === "run" ? step.run : null;
    const { catalogue } = this.deps;
    return {
      flavor: catalogue.runFlavor(this.flavor),
      source: this.pattern.state.doc.toString(),
      flags: this.effectiveFlags(),
    };
  }

  /** The compiler answered: what was drawn from the pattern and the run follow. */
  pomskyAnswered(): void {
    if (this.deps.catalogue.isPomskyFlavor(this.flavor)) this.changed();
  }

  private pomskyStep(): PomskyStep | null {
    const { catalogue, pomsky } = this.deps;
    if (!catalogue.isPomskyFlavor(this.flavor)) return null;
    return pomskyStep(pomsky, this.pattern.state.doc.toString(), catalogue.runFlavor(this.flavor), this.effectiveFlags());
  }

  /** Chooses a flavor, as the engine and dialect menus do. */
  chooseFlavor(id: FlavorId): void {
    this.adoptFlavorThatReadsThePattern(id);
    this.flavor = id;
    this.showFlavor();
    this.refreshAnalysis();
    this.scheduleRun();
    this.pattern.focus();
  }

  /**
   * A pattern that its own flavor can't read but the new one can was written
   * for the new one: it becomes the pattern's flavor.
   */
  private adoptFlavorThatReadsThePattern(id: FlavorId): void {
    const { catalogue, analysis } = this.deps;
    if (id === this.patternFlavor || catalogue.isPomskyFlavor(id) || catalogue.isPomskyFlavor(this.patternFlavor)) return;
    const pattern = this.pattern.state.doc.toString();
    const flagsFor = (flavor: FlavorId) => catalogue.effectiveFlags(flavor, this.selected);
    if (
      !analysis.parsesCleanly(this.patternFlavor, pattern, flagsFor(this.patternFlavor)) &&
      analysis.parsesCleanly(id, pattern, flagsFor(id))
    ) {
      this.patternFlavor = id;
    }
  }

  /** The groups of the pattern as its flavor reads it. */
  get groups(): readonly GroupEntry[] {
    return this.patternGroups;
  }

  /** The replacement's tokens, kept current with the replacement, pattern, flavor and escapes switch. */
  get replacementTokens(): readonly ReplacementToken[] {
    return this.replacementRead;
  }

  toggleFlag(letter: string): void {
    if (this.selected.has(letter)) {
      this.selected.delete(letter);
    } else {
      this.selected.add(letter);
      // u and v are two modes of one switch in JavaScript.
      if (this.flavor === "javascript" && (letter === "u" || letter === "v")) {
        this.selected.delete(letter === "u" ? "v" : "u");
      }
    }
    this.showFlags();
    this.changed();
  }

  setReplaceMode(on: boolean): void {
    this.replaceMode = on;
    this.showMode();
    (on ? this.replacement : this.pattern).focus();
    this.scheduleRun();
  }

  private effectiveFlags(): string {
    return this.deps.catalogue.effectiveFlags(this.flavor, this.selected);
  }

  private patternIsMultiline(): boolean {
    return (
      this.deps.catalogue.isPomskyFlavor(this.flavor) ||
      isExtendedMode(this.pattern.state.doc.toString(), this.effectiveFlags())
    );
  }

  // ---- Scheduling -----------------------------------------------------------

  /** A change that can alter the analysis and the result. */
  private changed(): void {
    this.refreshAnalysis();
    this.scheduleRun();
  }

  /** Several changes in one event make one run. */
  scheduleRun(): void {
    if (this.runQueued) return;
    this.runQueued = true;
    queueMicrotask(() => {
      this.runQueued = false;
      this.runNow();
    });
  }

  private runNow(): void {
    this.scheduleSave();
    const textDoc = this.text.state.doc;
    const step = this.pomskyStep();
    this.showPatternMarks(step && step.kind !== "wait" ? step.marks : []);
    // The compiler's answer brings the run; until then the last results stand.
    if (step?.kind === "wait") return;
    if (step?.kind === "failed") {
      this.runLoop.schedule(null, textDoc);
      this.engineError = step.error;
      this.clearResults();
      this.drawErrorLine();
      return;
    }
    const run = step ? step.run : this.currentRun();
    if (run === null) return;
    if (run.source === "") {
      this.runLoop.schedule(null, textDoc);
      this.engineError = null;
      this.showEngineWarning(false);
      this.showMatches([]);
      this.showReplaced({ text: textDoc.toString(), spans: [], count: 0 });
      this.deps.elements.status.textContent = "";
      this.drawErrorLine();
      return;
    }
    const plan: PlannedRun = { ...run };
    if (this.replaceMode) {
      plan.replacement = this.replacement.state.doc.toString();
      if (this.replacementEscapes && escapesSwitchState(run.flavor).enabled) plan.replacementEscapes = true;
    }
    this.runLoop.schedule(plan, textDoc);
  }

  private sink(): RunSink {
    return {
      loading: (label) => {
        this.deps.elements.status.textContent = `Loading the ${label} engine…`;
      },
      answered: (result) => this.applyAnswer(result),
      stopped: (message) => {
        this.engineError = message;
        this.endGrace(false);
        this.clearResults();
        this.drawErrorLine();
      },
    };
  }

  private applyAnswer(result: RunResult): void {
    if (!result.ok) {
      this.engineError = result.error;
      if (!this.grace) this.clearResults();
      this.drawErrorLine();
      return;
    }
    this.engineError = null;
    this.showMatches(result.matches);
    if (result.replaced) this.showReplaced(result.replaced);
    else this.showReplaced(null);
    this.showEngineWarning(result.mayHaveGivenUp === true);
    this.deps.elements.status.textContent = statusLine(result);
    this.drawErrorLine();
  }

  // ---- Results --------------------------------------------------------------

  private showMatches(matches: RunSuccess["matches"]): void {
    this.text.dispatch({ effects: setMatchMarks.of(matches) });
  }

  private showReplaced(replaced: RunSuccess["replaced"] | null): void {
    const { resultCount } = this.deps.elements;
    replaceDocument(this.result, replaced?.text ?? "");
    this.result.dispatch({ effects: setInsertionMarks.of(replaced?.spans ?? []) });
    resultCount.textContent = replaced ? replacementCount(replaced.count, replaced.spans.length) : "";
  }

  /** The pattern's diagnostics (the Pomsky compiler's, for now), drawn with the error line. */
  private showPatternMarks(marks: readonly PatternMark[]): void {
    this.patternMarks = marks;
    this.drawErrorLine();
  }

  private showEngineWarning(shown: boolean): void {
    this.deps.elements.engineWarning.hidden = !shown;
  }

  /** No matches, no result text, no warning, no status. */
  private clearResults(): void {
    this.showEngineWarning(false);
    this.showMatches([]);
    this.showReplaced(null);
    this.deps.elements.status.textContent = "";
  }

  private drawErrorLine(): void {
    const { error, patternField, left } = this.deps.elements;
    // Diagnostics wait, like the error line, until typing pauses. Deferred: this
    // may be called while the pattern editor is still applying an update.
    const marks = this.grace ? [] : this.patternMarks;
    queueMicrotask(() => this.pattern.dispatch({ effects: setLintMarks.of(marks) }));
    const shown = this.engineError !== null && !this.grace;
    error.hidden = !shown;
    error.textContent = shown ? this.engineError : "";
    if (!shown) error.classList.remove("open");
    patternField.classList.toggle("invalid", shown);
    left.classList.toggle("stale", this.engineError !== null && this.grace);
  }

  // ---- Typing grace ---------------------------------------------------------

  private startGrace(): void {
    this.grace = true;
    if (this.graceTimer !== null) this.deps.timers.clear(this.graceTimer);
    this.graceTimer = this.deps.timers.set(() => this.endGrace(true), TYPING_GRACE_MS);
  }

  /** Ends the grace; when it ran out with an engine error standing, the stale results go. */
  private endGrace(clear: boolean): void {
    if (this.graceTimer !== null) this.deps.timers.clear(this.graceTimer);
    this.graceTimer = null;
    if (!this.grace) return;
    this.grace = false;
    if (clear && this.engineError !== null) this.clearResults();
    this.drawErrorLine();
  }

  private patternUpdated(update: ViewUpdate): void {
    if (update.focusChanged && !update.view.hasFocus) this.endGrace(true);
    if (!update.docChanged) return;
    const typed = update.transactions.some((tr) => tr.isUserEvent("input.type") || tr.isUserEvent("delete"));
    const byUser = update.transactions.some((tr) => tr.isUserEvent("input") || tr.isUserEvent("delete") || tr.isUserEvent("undo") || tr.isUserEvent("redo"));
    if (typed) this.startGrace();
    else this.endGrace(true);
    if (byUser) this.patternFlavor = this.flavor;
    this.changed();
  }

  // ---- Analysis and toolbar --------------------------------------------------

  /** Re-reads the pattern for everything drawn from it. */
  refreshAnalysis(): void {
    const { patternFlags, patternField } = this.deps.elements;
    const flags = this.effectiveFlags();
    const { catalogue, analysis } = this.deps;
    if (catalogue.isPomskyFlavor(this.flavor)) {
      this.patternGroups = [];
      this.leading = { letters: "", source: "" };
    } else {
      const summary = analysis.summary(this.flavor, this.pattern.state.doc.toString(), flags);
      this.patternGroups = summary.groups;
      this.leading = summary.leadingModes;
    }
    this.readReplacementTokens();
    this.showFlags();
    patternFlags.textContent = flags;
    patternFlags.title = flags ? "The flags, set with the buttons above" : "";
    patternField.classList.toggle("no-slashes", this.flavor !== "javascript" && this.flavor !== "pcre2");
  }

  /**
   * Reads the replacement against the pattern's groups. A Pomsky pattern's
   * groups are those of the regex it compiles to, once the compiler answered.
   */
  private readReplacementTokens(): void {
    const { catalogue, analysis } = this.deps;
    const template = this.replacement.state.doc.toString();
    const runFlavor = catalogue.runFlavor(this.flavor);
    const escapes = this.replacementEscapes && escapesSwitchState(runFlavor).enabled;
    if (template === "") {
      this.replacementRead = [];
    } else if (catalogue.isPomskyFlavor(this.flavor)) {
      const step = this.pomskyStep();
      this.replacementRead = analysis.replacement(
        runFlavor,
        template,
        escapes,
        step?.kind === "run" ? { pattern: step.run.source, flags: step.run.flags } : { groups: [] },
      );
    } else {
      this.replacementRead = analysis.replacement(this.flavor, template, escapes, { groups: this.patternGroups });
    }
  }

  private showFlavor(): void {
    const { catalogue, elements, webEngine, inApp } = this.deps;
    const flavor = catalogue.get(this.flavor);
    showFlavorInMenus(catalogue, this.flavor, elements.flavorMenu, elements.dialectMenu, webEngine, inApp);
    if (flavor.engine && flavor.family.length > 1) this.lastDialect.set(flavor.engine.id, this.flavor);
    this.showFlags();
    const escapes = escapesSwitchState(flavor.runFlavor);
    elements.escapes.disabled = !escapes.enabled;
    elements.escapes.title = escapes.title;
  }

  private showFlags(): void {
    const { catalogue, elements } = this.deps;
    fillFlagButtons(elements.flags, catalogue.get(this.flavor), this.selected, this.leading, (letter) =>
      this.toggleFlag(letter),
    );
  }

  private showMode(): void {
    const { elements } = this.deps;
    elements.findMode.setAttribute("aria-pressed", String(!this.replaceMode));
    elements.replaceToggle.setAttribute("aria-pressed", String(this.replaceMode));
    elements.replaceRow.hidden = !this.replaceMode;
    elements.resultPane.hidden = !this.replaceMode;
    elements.escapes.setAttribute("aria-pressed", String(this.replacementEscapes));
  }

  private wireToolbar(): void {
    const { catalogue, elements, webEngine, inApp } = this.deps;
    fillEngineMenu(elements.flavorMenu, engineMenuEntries(catalogue, webEngine, inApp));
    elements.flavorMenu.addEventListener("change", () => {
      const representative = catalogue.get(elements.flavorMenu.value);
      const remembered = representative.engine ? this.lastDialect.get(representative.engine.id) : undefined;
      this.chooseFlavor(remembered ?? representative.id);
    });
    elements.dialectMenu.addEventListener("change", () => this.chooseFlavor(elements.dialectMenu.value));
    elements.findMode.addEventListener("click", () => this.setReplaceMode(false));
    elements.replaceToggle.addEventListener("click", () => this.setReplaceMode(true));
    elements.escapes.addEventListener("click", () => {
      this.replacementEscapes = !this.replacementEscapes;
      this.readReplacementTokens();
      this.showMode();
      this.scheduleRun();
    });
    elements.error.addEventListener("click", (event) => {
      if ((event.target as HTMLElement).closest("button")) return;
      elements.error.classList.toggle("open");
    });
    elements.resultCopy.addEventListener("click", () => void this.copyResult());
    elements.engineWarningWhy.addEventListener("click", () =>
      showToast(
        "JavaScriptCore abandons a search after heavy backtracking and reports no match instead of an error. Make the pattern backtrack less, or check it in another flavor.",
      ),
    );
  }

  private async copyResult(): Promise<void> {
    const button = this.deps.elements.resultCopy;
    const label = button.textContent;
    try {
      await navigator.clipboard.writeText(this.result.state.doc.toString());
      button.textContent = "Copied";
    } catch {
      button.textContent = "Failed";
    }
    setTimeout(() => (button.textContent = label), 1_200);
  }

  // ---- The text's file ------------------------------------------------------

  /** Opens the file at `path` as the test text; a failure stands in the text label and changes nothing. */
  async openTextFile(path: string): Promise<void> {
    const result = await readTextFile(path);
    if (!result.ok) {
      this.drawTextLabel(result.message);
      return;
    }
    // A file load is not an edit: the file stays unedited.
    this.file = result.file;
    this.text.dispatch({
      changes: { from: 0, to: this.text.state.doc.length, insert: result.text },
      selection: { anchor: 0 },
      scrollIntoView: true,
      annotations: programChange.of(true),
    });
    this.drawTextLabel(null);
  }

  private drawTextLabel(error: string | null): void {
    const element = this.deps.elements.textFile;
    const label = error !== null ? { text: error, title: error, error: true } : textLabel(this.file, this.text.state.doc.length);
    element.textContent = label.text;
    element.title = label.title;
    element.classList.toggle("error", label.error);
    element.hidden = label.text === "";
  }

  // ---- Storing ----------------------------------------------------------------

  private scheduleSave(): void {
    if (this.saveTimer !== null) this.deps.timers.clear(this.saveTimer);
    this.saveTimer = this.deps.timers.set(() => {
      this.saveTimer = null;
      this.save();
    }, SAVE_DELAY_MS);
  }

  save(): void {
    saveWorkspace(
      this.deps.storage,
      storedRecord({
        flavor: this.flavor,
        patternFlavor: this.patternFlavor,
        pattern: this.pattern.state.doc.toString(),
        flags: this.effectiveFlags(),
        text: this.text.state.doc.toString(),
        file: this.file,
        replace: this.replaceMode,
        replacement: this.replacement.state.doc.toString(),
        replacementEscapes: this.replacementEscapes,
      }),
    );
  }
}
