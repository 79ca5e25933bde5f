// The workspace's own buttons in the top bar: New, Undo and Redo. Undo and redo act on the editor that had the focus last;
// while New can be undone, Undo brings back what it took away.
import type { EditorField } from "../../model/state";
import { forLinux } from "../../shell/shortcuts";
import type { Panel } from "../panel";

const FIELD_NAMES: Record<EditorField, string> = {
  pattern: "the pattern",
  replacement: "the replacement",
  text: "the text",
};

interface ToolsSlice {
  lastEditor: EditorField;
  canUndoNew: boolean;
  // The documents change whenever an editor's history does.
  pattern: unknown;
  replacement: unknown;
  text: unknown;
}

export const workspaceToolsPanel: Panel<ToolsSlice> = {
  name: "workspace-tools",
  select: (state) => ({
    lastEditor: state.lastEditor,
    canUndoNew: state.canUndoNew,
    pattern: state.docs.pattern,
    replacement: state.docs.replacement,
    text: state.docs.text,
  }),
  mount(host, { commands }) {
    const button = (id: string) => {
      const found = host.querySelector(`#${id}`);
      if (!(found instanceof HTMLButtonElement)) throw new Error(`The page has no button #${id}.`);
      return found;
    };
    const newButton = button("new-workspace");
    const undoButton = button("undo");
    const redoButton = button("redo");
    newButton.title = forLinux("New: start over with an empty pattern, replacement, text and tests (⌘N)");
    newButton.addEventListener("click", () => void commands.startOver());
    undoButton.addEventListener("click", () => commands.undo());
    redoButton.addEventListener("click", () => commands.redo());
    return {
      update(slice) {
        const undo = commands.undoState();
        const field = FIELD_NAMES[slice.lastEditor];
        undoButton.disabled = !undo.enabled;
        undoButton.title = forLinux(undo.newUndo ? "Undo New: bring back what was there (⌘Z)" : `Undo in ${field} (⌘Z)`);
        redoButton.disabled = !commands.redoEnabled();
        redoButton.title = forLinux(`Redo in ${field} (⇧⌘Z)`);
      },
    };
  },
};
