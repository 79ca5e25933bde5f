// What the Explain tab adds to the pattern and replacement editors: the
// hovered part's mark, word of every selection change, and drops of rows onto
// the pattern's text. Added through a compartment of its own, so taking the
// tab down takes all of it out again.
import { Compartment, type EditorState, StateEffect } from "@codemirror/state";
import { EditorView } from "@codemirror/view";
import { hoverMark, setHoverMark } from "../../editors/marks";
import { decodeDragged, type Dragged, type DragEdit, type Span, SPAN_TYPE } from "./model";

export interface LinkHooks {
  /** The selection of the editor moved (or its text changed). */
  selection(from: number, to: number): void;
}

export interface PatternDrop {
  /** The edit a row dropped at `position` makes, or null for none. */
  edit(state: EditorState, dragged: Dragged, position: number, copy: boolean): DragEdit | null;
}

/** Ctrl or Alt makes a drag copy: Alt as written, Ctrl because a Linux desktop often takes Alt-drags for itself. */
export function copies(event: { altKey: boolean; ctrlKey: boolean }): boolean {
  return event.altKey || event.ctrlKey;
}

/** Applies a drag edit as one user edit, selecting what was inserted. */
export function applyDragEdit(view: EditorView, edit: DragEdit, copy: boolean): void {
  view.dispatch({
    changes: edit.changes,
    selection: edit.selection,
    userEvent: copy ? "input.drop" : "move.drop",
    scrollIntoView: true,
  });
  view.focus();
}

export class EditorLink {
  private readonly compartment = new Compartment();
  private readonly views: EditorView[] = [];

  /** Links `view`; with `drop`, rows dropped on its text edit it. */
  link(view: EditorView, hooks: LinkHooks, drop?: PatternDrop): void {
    const extension = [
      hoverMark,
      EditorView.updateListener.of((update) => {
        if (update.selectionSet || update.docChanged) {
          const { from, to } = update.state.selection.main;
          hooks.selection(from, to);
        }
      }),
      drop ? dropHandler(drop) : [],
    ];
    view.dispatch({ effects: StateEffect.appendConfig.of(this.compartment.of(extension)) });
    this.views.push(view);
  }

  /** Marks `span` of `view` as hovered; null takes the mark away. */
  static hover(view: EditorView, span: Span | null): void {
    view.dispatch({ effects: setHoverMark.of(span) });
  }

  destroy(): void {
    for (const view of this.views) view.dispatch({ effects: this.compartment.reconfigure([]) });
    this.views.length = 0;
  }
}

function dropHandler(drop: PatternDrop) {
  return EditorView.domEventHandlers({
    dragover(event) {
      if (!event.dataTransfer?.types.includes(SPAN_TYPE)) return false;
      event.preventDefault();
      event.dataTransfer.dropEffect = copies(event) ? "copy" : "move";
      return false;
    },
    drop(event, view) {
      const data = event.dataTransfer?.getData(SPAN_TYPE);
      if (!data) return false;
      // Ours from here on: the editor's own drop would insert the plain text.
      event.preventDefault();
      const dragged = decodeDragged(data);
      const position = view.posAtCoords({ x: event.clientX, y: event.clientY });
      if (!dragged || position === null) return true;
      const copy = copies(event);
      const edit = drop.edit(view.state, dragged, position, copy);
      if (edit) applyDragEdit(view, edit, copy);
      return true;
    },
  });
}
