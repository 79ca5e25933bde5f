// The four editors of the workspace and the one-line rule of the two fields.
import { history, defaultKeymap, historyKeymap } from "@codemirror/commands";
import { Annotation, EditorState, type Extension, Transaction, type TransactionSpec } from "@codemirror/state";
import { drawSelection, EditorView, keymap, lineNumbers, placeholder, type ViewUpdate } from "@codemirror/view";
import { hasLineBreak, joinPastedLines } from "./one-line";
import { insertionMarks, matchMarks } from "./marks";

/** Marks a change made by the program (loading a workspace, converting), which no filter refuses. */
export const programChange = Annotation.define<true>();

export interface OneLineOptions {
  /** The pattern joins pasted lines; the replacement refuses them. */
  field: "pattern" | "replacement";
  /** Whether the field may hold several lines now (extended mode, Pomsky). */
  multiline(): boolean;
  /** Whether the flavor has \Q…\E quotes. */
  quotes(): boolean;
  /** Called after a paste was joined onto one line. */
  joined(): void;
  /** Called after a paste with line breaks was refused. */
  refused(): void;
}

const isPasteOrDrop = (tr: Transaction) => tr.isUserEvent("input.paste") || tr.isUserEvent("input.drop");

function oneLine(options: OneLineOptions): Extension {
  return EditorState.transactionFilter.of((tr): TransactionSpec | readonly TransactionSpec[] => {
    if (!tr.docChanged || tr.annotation(programChange)) return tr;
    if (tr.newDoc.lines <= 1) return tr;
    const paste = isPasteOrDrop(tr);
    if (options.field === "pattern" && options.multiline()) return tr;
    if (!paste) return tr.newDoc.lines <= tr.startState.doc.lines ? tr : [];
    if (options.field === "replacement") {
      queueMicrotask(options.refused);
      return [];
    }
    const doc = tr.startState.doc;
    const changes: { from: number; to: number; insert: string }[] = [];
    let caret = 0;
    let shift = 0;
    tr.changes.iterChanges((fromA, toA, _fromB, _toB, inserted) => {
      const text = inserted.toString();
      const insert = hasLineBreak(text) ? joinPastedLines(doc.sliceString(0, fromA), text, options.quotes()) : text;
      changes.push({ from: fromA, to: toA, insert });
      shift += insert.length - (toA - fromA);
      caret = toA + shift;
    });
    queueMicrotask(options.joined);
    return { changes, selection: { anchor: caret }, userEvent: tr.annotation(Transaction.userEvent) ?? "input.paste", scrollIntoView: true };
  });
}

const baseKeys = keymap.of([...defaultKeymap, ...historyKeymap]);

export interface FieldOptions extends OneLineOptions {
  parent: HTMLElement;
  doc: string;
  placeholder: string;
  label: string;
  onUpdate(update: ViewUpdate): void;
  extensions?: Extension[];
}

export function createField(options: FieldOptions): EditorView {
  return new EditorView({
    parent: options.parent,
    state: EditorState.create({
      doc: options.doc,
      extensions: [
        history(),
        drawSelection(),
        baseKeys,
        placeholder(options.placeholder),
        EditorView.lineWrapping,
        EditorView.contentAttributes.of({ "aria-label": options.label, spellcheck: "false", autocapitalize: "off", autocorrect: "off" }),
        oneLine(options),
        EditorView.updateListener.of(options.onUpdate),
        ...(options.extensions ?? []),
      ],
    }),
  });
}

export function createTextEditor(parent: HTMLElement, doc: string, onUpdate: (update: ViewUpdate) => void): EditorView {
  return new EditorView({
    parent,
    state: EditorState.create({
      doc,
      extensions: [
        history(),
        drawSelection(),
        lineNumbers(),
        baseKeys,
        placeholder("Paste text to test against, or drop a file here"),
        EditorView.contentAttributes.of({ "aria-label": "Test text", spellcheck: "false" }),
        matchMarks,
        EditorView.updateListener.of(onUpdate),
      ],
    }),
  });
}

export function createResultEditor(parent: HTMLElement): EditorView {
  return new EditorView({
    parent,
    state: EditorState.create({
      doc: "",
      extensions: [
        drawSelection(),
        lineNumbers(),
        EditorState.readOnly.of(true),
        EditorView.contentAttributes.of({ "aria-label": "Replaced text" }),
        insertionMarks,
      ],
    }),
  });
}

/** Replaces a whole document as a program change (no filter, no user edit). */
export function replaceDocument(view: EditorView, text: string): void {
  view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text }, annotations: programChange.of(true) });
}
