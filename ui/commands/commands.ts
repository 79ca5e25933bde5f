// The commands that act on the whole workspace: what buttons, keys and the
// menu bar call. A command changes state through actions and documents
// through the editors; it draws nothing itself.
import type { Catalogue, FlavorId } from "../catalogue";
import type { Editors } from "../editors/editors";
import type { Action } from "../model/actions";
import type { EditorField, SessionState, SideTab } from "../model/state";
import type { Store } from "../model/store";
import { readTextFile } from "./read-file";

export interface CommandDeps {
  store: Store<SessionState, Action>;
  catalogue: Catalogue;
  editors: Editors;
}

export class Commands {
  constructor(private readonly deps: CommandDeps) {}

  private get state(): SessionState {
    return this.deps.store.state;
  }

  private dispatch(action: Action): void {
    this.deps.store.dispatch(action);
  }

  /** Chooses a flavor, as the engine and dialect menus do, and goes back to the pattern. */
  chooseFlavor(flavor: FlavorId): void {
    this.dispatch({ type: "flavorChosen", flavor });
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

  /** Opens the file at `path` as the test text; a failure stands in the text label and changes nothing. */
  async openTextFile(path: string): Promise<void> {
    const result = await readTextFile(path);
    if (!result.ok) {
      this.dispatch({ type: "textNotice", message: result.message });
      return;
    }
    // A file load is not an edit: the file stays unedited.
    this.deps.editors.load("text", result.text, "fileLoad");
    this.dispatch({ type: "fileOpened", file: result.file });
  }
}
