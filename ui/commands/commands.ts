// The commands that act on the whole workspace: what buttons, keys and the
// menu bar call. A command changes state through actions and documents
// through the editors; it draws nothing itself.
import { redo, redoDepth, undo, undoDepth } from "@codemirror/commands";
import type { Catalogue, FlavorId } from "../catalogue";
import type { Editors } from "../editors/editors";
import type { Action } from "../model/actions";
import { projectTooLarge, snapshotOf, type WorkspaceSnapshot } from "../model/project";
import { LARGEST_FILE_BYTES } from "../model/text-file";
import { withoutRecent, withRecent } from "../model/recent";
import type { EditorField, OpenedFile, Project, SessionState, SideTab } from "../model/state";
import type { Store } from "../model/store";
import { invoke } from "../shell/bridge";
import { showToast, type ToastHandle } from "../shell/toast";
import { applyWorkspace, type ApplyOptions } from "./apply";
import type { ConvertBarController } from "./convert";
import { ProjectCommands } from "./project";
import { readFileBytes, readTextFile, textFromBytes } from "./read-file";

export interface CommandDeps {
  store: Store<SessionState, Action>;
  catalogue: Catalogue;
  editors: Editors;
  webEngine: string | null;
  /** Writes the workspace to storage now. */
  storeNow(): void;
  /** The convert bar's work, when the page has one. */
  convert?: ConvertBarController;
  /** The first language of the Code tab's list for a flavor (the core's); "" leaves the choice to the user. */
  firstCodeLanguage?(flavor: FlavorId): string;
}

/** What New took away, for its one-step undo. */
interface StartOverSnapshot {
  workspace: WorkspaceSnapshot;
  replace: boolean;
  replacement: string;
  file: OpenedFile | null;
  project: Project | null;
  codeLanguage: string;
}

const isProjectName = (name: string) => name.toLowerCase().endsWith(".quilvex");

export class Commands {
  readonly project: ProjectCommands;
  /** Called before a workspace is applied with recording: the history records the pattern. */
  recordHistory: () => void = () => {};
  private startOverSnapshot: StartOverSnapshot | null = null;
  private startOverToast: ToastHandle | null = null;
  private readonly stopWatching: () => void;

  constructor(private readonly deps: CommandDeps) {
    this.project = new ProjectCommands({
      store: deps.store,
      catalogue: deps.catalogue,
      editors: deps.editors,
      webEngine: deps.webEngine,
      storeNow: deps.storeNow,
      recordHistory: () => this.recordHistory(),
      showNotice: (title, notes) => this.convert?.showNotice(title, notes),
    });
    // The offer to undo New ends as soon as the user types.
    this.stopWatching = deps.store.subscribe(
      (state) => state.canUndoNew,
      (can) => {
        if (can) return;
        this.startOverSnapshot = null;
        this.startOverToast?.dismiss();
        this.startOverToast = null;
      },
    );
  }

  destroy(): void {
    this.stopWatching();
    this.startOverToast?.dismiss();
  }

  get convert(): ConvertBarController | undefined {
    return this.deps.convert;
  }

  private get state(): SessionState {
    return this.deps.store.state;
  }

  private dispatch(action: Action): void {
    this.deps.store.dispatch(action);
  }

  private flags(state: SessionState = this.state): string {
    return this.deps.catalogue.effectiveFlags(state.flavor, state.selected);
  }

  /** Chooses a flavor, as the engine and dialect menus do, and goes back to the pattern. */
  chooseFlavor(flavor: FlavorId): void {
    this.dispatch({ type: "flavorChosen", flavor });
    this.convert?.afterFlavorSwitch();
    this.deps.editors.pattern.focus();
  }

  toggleFlag(letter: string): void {
    this.dispatch({ type: "flagToggled", letter });
  }

  setReplaceMode(on: boolean): void {
    this.dispatch({ type: "replaceModeSet", on });
    (on ? this.deps.editors.replacement : this.deps.editors.pattern).focus();
  }

  toggleEscapes(): void {
    this.dispatch({ type: "escapesToggled" });
  }

  selectTab(tab: SideTab): void {
    this.dispatch({ type: "tabSelected", tab });
  }

  toggleSide(): void {
    this.dispatch({ type: "sideSet", open: !this.state.side });
  }

  focus(field: EditorField): void {
    this.deps.editors.of(field).focus();
  }

  applyWorkspace(workspace: WorkspaceSnapshot, options: ApplyOptions = {}): void {
    applyWorkspace({ store: this.deps.store, editors: this.deps.editors, recordHistory: () => this.recordHistory() }, workspace, options);
    if (options.notes) this.convert?.showNotice(options.notes.title, options.notes.notes);
  }

  // ---- New and its undo -------------------------------------------------------

  /** Starts over with an empty pattern, replacement, text and tests; one step can bring it back. */
  async startOver(): Promise<void> {
    if (!(await this.project.confirmLeaving())) return;
    const state = this.state;
    const snapshot: StartOverSnapshot = {
      workspace: snapshotOf(state, this.flags(state), true),
      replace: state.replace,
      replacement: state.docs.replacement.toString(),
      file: state.file,
      project: state.project,
      codeLanguage: state.codeLanguage,
    };
    this.applyWorkspace({ flavor: state.flavor, pattern: "", flags: "g", text: "" });
    this.deps.editors.load("replacement", "");
    this.dispatch({ type: "projectSet", project: null });
    this.dispatch({ type: "codeLanguageSet", language: this.deps.firstCodeLanguage?.(state.flavor) ?? "" });
    this.startOverSnapshot = snapshot;
    this.dispatch({ type: "newOffered", on: true });
    this.startOverToast = showToast("Started over.", { label: "Undo", run: () => this.undoStartOver() });
    this.deps.storeNow();
    this.deps.editors.pattern.focus();
  }

  /** Brings back what New took away. */
  undoStartOver(): void {
    const snapshot = this.startOverSnapshot;
    if (!snapshot) return;
    this.startOverSnapshot = null;
    this.startOverToast?.dismiss();
    this.startOverToast = null;
    this.dispatch({ type: "newOffered", on: false });
    this.applyWorkspace(snapshot.workspace, { record: false });
    if (!snapshot.replace) this.deps.editors.load("replacement", snapshot.replacement);
    this.dispatch({ type: "fileOpened", file: snapshot.file });
    this.dispatch({ type: "projectSet", project: snapshot.project });
    this.dispatch({ type: "codeLanguageSet", language: snapshot.codeLanguage });
    this.deps.storeNow();
    this.deps.editors.pattern.focus();
  }

  // ---- Undo and redo ------------------------------------------------------------

  /** What undo would do now, for the button. */
  undoState(): { enabled: boolean; newUndo: boolean } {
    const newUndo = this.state.canUndoNew && this.startOverSnapshot !== null;
    return { enabled: newUndo || undoDepth(this.deps.editors.of(this.state.lastEditor).state) > 0, newUndo };
  }

  redoEnabled(): boolean {
    if (this.undoState().newUndo) return false;
    return redoDepth(this.deps.editors.of(this.state.lastEditor).state) > 0;
  }

  /** Undoes New while it can be undone, else the last edit in the editor last focused. */
  undo(): void {
    if (this.undoState().newUndo) {
      this.undoStartOver();
      return;
    }
    const view = this.deps.editors.of(this.state.lastEditor);
    undo(view);
    view.focus();
  }

  redo(): void {
    if (this.undoState().newUndo) return;
    const view = this.deps.editors.of(this.state.lastEditor);
    redo(view);
    view.focus();
  }

  // ---- Files ------------------------------------------------------------------

  /** Opens the file at `path`: a project by its extension, else as the test text. */
  async openPath(path: string): Promise<boolean> {
    const name = path.slice(path.lastIndexOf("/") + 1);
    if (isProjectName(name)) {
      const bytes = await readFileBytes(path);
      if (!bytes.ok) {
        this.dispatch({ type: "textNotice", message: bytes.message });
        return false;
      }
      await this.project.open(name, bytes.bytes, path);
      return true;
    }
    return this.openTextFile(path);
  }

  /** Opens the file at `path` as the test text; a failure stands in the text label and changes nothing. */
  async openTextFile(path: string): Promise<boolean> {
    const result = await readTextFile(path);
    if (!result.ok) {
      this.dispatch({ type: "textNotice", message: result.message });
      return false;
    }
    this.loadText(result.text, result.file);
    return true;
  }

  /** Opens a file dropped on the text: a project by its name, else its bytes as the text. */
  async openDropped(file: File): Promise<void> {
    // Too large is told by the size alone: such a file is never read.
    if (isProjectName(file.name)) {
      const tooLarge = projectTooLarge(file.name, file.size);
      if (tooLarge !== null) {
        this.dispatch({ type: "textNotice", message: tooLarge });
        return;
      }
      await this.project.open(file.name, new Uint8Array(await file.arrayBuffer()));
      return;
    }
    const bytes = file.size > LARGEST_FILE_BYTES ? new Uint8Array(0) : new Uint8Array(await file.arrayBuffer());
    const result = textFromBytes(file.name, bytes, file.size);
    if (!result.ok) {
      this.dispatch({ type: "textNotice", message: result.message });
      return;
    }
    this.loadText(result.text, result.file);
  }

  private loadText(text: string, file: OpenedFile): void {
    // A file load is not an edit: the file stays unedited.
    this.dispatch({ type: "textModeSet", mode: "text" });
    this.deps.editors.load("text", text, "fileLoad");
    this.dispatch({ type: "fileOpened", file });
    if (file.path !== undefined) {
      this.dispatch({ type: "recentChanged", recent: withRecent(this.state.recent, { path: file.path, name: file.name }) });
    }
    this.deps.storeNow();
  }

  /** The open dialog, for a text file or (with `project`) a project. */
  async openWithDialog(project: boolean): Promise<void> {
    let path: string | null;
    try {
      path = await invoke<string | null>(
        "dialog_open",
        project ? { filter: { name: "Quilvex project", extensions: ["quilvex"] } } : {},
      );
    } catch (error) {
      const text = error instanceof Error ? error.message : String(error);
      this.dispatch({
        type: "textNotice",
        message: project ? `Couldn’t open the project: ${text}` : `Couldn’t open the file: ${text}`,
      });
      return;
    }
    if (path === null) return;
    invoke("remember_access", { path }).catch((error: unknown) => console.warn("Not remembered:", error));
    await this.openPath(path);
  }

  /** Opens a recent entry; one that can't be opened leaves the list. */
  async openRecent(path: string): Promise<void> {
    const entry = this.state.recent.find((candidate) => candidate.path === path);
    if (!entry) return;
    if (entry.folder) {
      // Folders open in the Files view, which isn't built yet.
      this.dispatch({ type: "textNotice", message: `Couldn’t open ${entry.name}: searching a folder isn’t built yet.` });
      return;
    }
    const opened = await this.openPath(path);
    if (!opened) this.dispatch({ type: "recentChanged", recent: withoutRecent(this.state.recent, path) });
  }

  clearRecent(): void {
    this.dispatch({ type: "recentChanged", recent: [] });
  }
}
