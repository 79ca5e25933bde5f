// Opening and saving projects, and the question before an edited one is left.
// Files are read and written by the host: every write is its atomic write.
import type { ConversionNote } from "../analysis/convert";
import type { Catalogue } from "../catalogue";
import type { Editors } from "../editors/editors";
import type { Action } from "../model/actions";
import {
  baselineOf,
  fingerprint,
  projectIsEdited,
  projectText,
  projectTooLarge,
  readProject,
  sha256Hex,
  snapshotOf,
} from "../model/project";
import { withRecent } from "../model/recent";
import type { SessionState } from "../model/state";
import type { Store } from "../model/store";
import { fileName } from "../model/text-file";
import { askToSaveChanges } from "../panels/leave-dialog";
import { invoke } from "../shell/bridge";
import { showToast } from "../shell/toast";
import { applyWorkspace, type ApplyDeps } from "./apply";

export interface ProjectDeps extends ApplyDeps {
  store: Store<SessionState, Action>;
  catalogue: Catalogue;
  editors: Editors;
  /** The web view's regex engine, when known ("V8", "JavaScriptCore"). */
  webEngine: string | null;
  /** Writes the workspace to storage now. */
  storeNow(): void;
  /** Asks the user whether to save, discard or stay; the dialog by default. */
  ask?(name: string): Promise<"save" | "discard" | "cancel">;
  /** Shows a title and notes in the convert bar. */
  showNotice?(title: string, notes: readonly ConversionNote[]): void;
}

const message = (error: unknown) => (error instanceof Error ? error.message : String(error));

export class ProjectCommands {
  constructor(private readonly deps: ProjectDeps) {}

  private get state(): SessionState {
    return this.deps.store.state;
  }

  private flags(state: SessionState = this.state): string {
    return this.deps.catalogue.effectiveFlags(state.flavor, state.selected);
  }

  /** The project text the live workspace saves now. */
  currentText(): string {
    const state = this.state;
    return projectText(snapshotOf(state, this.flags(state), true), this.deps.webEngine);
  }

  isEdited(): boolean {
    return projectIsEdited(this.state, this.flags());
  }

  /** Resolves true when it is fine to go on: nothing to lose, saved, or the user chose not to. */
  async confirmLeaving(): Promise<boolean> {
    const project = this.state.project;
    if (!project || !this.isEdited()) return true;
    const answer = await (this.deps.ask ?? askToSaveChanges)(project.name);
    if (answer === "cancel") return false;
    if (answer === "discard") return true;
    await this.save(false);
    return !this.isEdited();
  }

  /** The baseline is now: the documents as they are, and the rest's fingerprint. */
  private baselineNow() {
    const state = this.state;
    return baselineOf(state.docs, fingerprint(state, this.flags(state)));
  }

  /** Saves the project; `asNew` (or a project without a path) asks for a file. */
  async save(asNew: boolean): Promise<void> {
    const { store } = this.deps;
    const project = this.state.project;
    const text = this.currentText();
    const baseline = this.baselineNow();
    let path = project?.path;
    try {
      if (path === undefined || asNew) {
        const picked = await invoke<string | null>("dialog_save", {
          name: project ? `${project.name}` : "Untitled.quilvex",
          filter: { name: "Quilvex project", extensions: ["quilvex"] },
        });
        if (picked === null) return;
        path = picked;
        invoke("remember_access", { path }).catch((error: unknown) => console.warn("Not remembered:", error));
      }
      await invoke("write_text_file_atomically", { path, contents: text });
    } catch (error) {
      store.dispatch({ type: "textNotice", message: `Couldn’t save the project: ${message(error)}` });
      return;
    }
    const name = fileName(path);
    store.dispatch({ type: "projectSaved", name, path, savedHash: await sha256Hex(text), baseline });
    store.dispatch({ type: "recentChanged", recent: withRecent(this.state.recent, { path, name }) });
    showToast(`Saved “${name}”.`);
    this.deps.storeNow();
  }

  /** Opens a project from its bytes; `path` is known for files opened by path. */
  async open(name: string, bytes: Uint8Array, path?: string): Promise<void> {
    const { store } = this.deps;
    const tooLarge = projectTooLarge(name, bytes.length);
    if (tooLarge !== null) {
      store.dispatch({ type: "textNotice", message: tooLarge });
      return;
    }
    if (!(await this.confirmLeaving())) return;
    const reading = readProject(new TextDecoder("utf-8").decode(bytes), {
      isFlavorId: (value) => this.deps.catalogue.isFlavorId(value),
      label: (flavor) => this.deps.catalogue.get(flavor).label,
      hasFlag: (flavor, letter) => this.deps.catalogue.hasFlag(flavor, letter),
    });
    if (!reading.ok) {
      store.dispatch({ type: "textNotice", message: `Couldn’t open ${name}: ${reading.message}` });
      return;
    }
    const { workspace, engine } = reading.project;
    applyWorkspace(this.deps, workspace);
    if (workspace.flavor === "javascript" && engine !== null && this.deps.webEngine !== null && engine !== this.deps.webEngine) {
      this.deps.showNotice?.(`This project was saved with ${engine}; here JavaScript runs in ${this.deps.webEngine}.`, [
        { message: "They agree almost always, but not on everything: see Help → The JavaScript engine.", severity: "differs" },
      ]);
    }
    const savedHash = await sha256Hex(this.currentText());
    store.dispatch({
      type: "projectSet",
      project: { name, ...(path !== undefined ? { path } : {}), savedHash, baseline: this.baselineNow() },
    });
    if (path !== undefined) store.dispatch({ type: "recentChanged", recent: withRecent(this.state.recent, { path, name }) });
    this.deps.storeNow();
  }

  /**
   * After a start: a project whose text was too large to keep gets it back
   * from its file, and the stored hash tells whether it is still as saved.
   */
  async checkAtStart(hadStoredText: boolean): Promise<void> {
    const { store, editors } = this.deps;
    const project = this.state.project;
    if (!project) return;
    if (project.path !== undefined && !hadStoredText) {
      try {
        const text = await invoke<string>("fs_read_text_file", { path: project.path });
        const reading = readProject(text, {
          isFlavorId: (value) => this.deps.catalogue.isFlavorId(value),
          label: (flavor) => this.deps.catalogue.get(flavor).label,
          hasFlag: (flavor, letter) => this.deps.catalogue.hasFlag(flavor, letter),
        });
        if (reading.ok) editors.load("text", reading.project.workspace.text, "fileLoad");
      } catch {
        // The file may be gone; the project then shows as edited.
      }
    }
    const current = this.state.project;
    if (!current) return;
    const equal = current.savedHash !== undefined && current.savedHash === (await sha256Hex(this.currentText()));
    store.dispatch({ type: "projectSet", project: { ...current, baseline: equal ? this.baselineNow() : null } });
  }
}
