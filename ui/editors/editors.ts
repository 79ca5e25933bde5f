// The four editors of the workspace. Each document lives in its editor; every
// change is reported once, after the editor has applied it, with where it came
// from, so the store mirrors the documents without ever writing into an editor
// that is in the middle of an update. What depends on the flavor sits in a
// compartment and is swapped, never rebuilt.
import { defaultKeymap, history, historyKeymap } from "@codemirror/commands";
import {
  Annotation,
  Compartment,
  EditorState,
  type Extension,
  Facet,
  StateEffect,
  type Text,
  Transaction,
  type TransactionSpec,
} from "@codemirror/state";
import { drawSelection, EditorView, keymap, lineNumbers, placeholder } from "@codemirror/view";
import type { ChangeOrigin } from "../model/actions";
import type { EditorField } from "../model/state";
import { type Colourer, Colouring } from "./colours";
import { insertionMarks, lintMarks, matchMarks } from "./marks";
import { hasLineBreak, isExtendedMode, joinPastedLines } from "./one-line";

/** Marks a change made by the program, which no filter refuses: loading (`fileLoad`) or converting (`program`). */
export const programChange = Annotation.define<"program" | "fileLoad">();

/** What the current flavor changes about the fields. */
export interface FlavorBehaviour {
  /** Pomsky patterns are free-form: any number of lines. */
  pomsky: boolean;
  /** The effective flags (x keeps lines as lines). */
  flags: string;
  /** The flavor quotes with \Q…\E. */
  quotes: boolean;
  /** The flavor has an x flag (the joined-paste notice says so). */
  hasX: boolean;
}

const flavorBehaviour = Facet.define<FlavorBehaviour, FlavorBehaviour>({
  combine: (values) => values.at(-1) ?? { pomsky: false, flags: "", quotes: false, hasX: false },
});

const behaviourCompartment = new Compartment();

export interface OneLineNotices {
  /** A paste with line breaks was joined onto one line. */
  joined(hasX: boolean): void;
  /** A paste with line breaks into the replacement was refused. */
  refused(): void;
  /**
   * A paste or drop about to become the whole pattern, as pasted: true when it
   * is source code holding patterns, which are then offered once the paste is
   * in, and no joined notice follows.
   */
  codePasted?(text: string): boolean;
}

const isPasteOrDrop = (tr: Transaction) => tr.isUserEvent("input.paste") || tr.isUserEvent("input.drop");

/** Whether the pattern may hold several lines as it will be: a Pomsky pattern, or extended mode. */
function multiLine(behaviour: FlavorBehaviour, pattern: string): boolean {
  return behaviour.pomsky || isExtendedMode(pattern, behaviour.flags);
}

/**
 * A paste or drop into the pattern, joined onto one line before the editor
 * splits it into lines, so each line break keeps its own escape (CR LF as
 * \r\n, a lone CR as \r) — once inserted, every break reads as a line feed.
 * Whether the pattern is multi-line is decided on the pattern as it will be.
 */
function joinPastes(notices: OneLineNotices): Extension {
  return EditorView.clipboardInputFilter.of((text, state) => {
    const { from, to } = state.selection.main;
    const code = from === 0 && to === state.doc.length && notices.codePasted?.(text) === true;
    if (!hasLineBreak(text)) return text;
    const behaviour = state.facet(flavorBehaviour);
    const doc = state.doc.toString();
    if (multiLine(behaviour, doc.slice(0, from) + text + doc.slice(to))) return text;
    // Filters must not act; the notice waits for the paste to be done.
    if (!code) queueMicrotask(() => notices.joined(behaviour.hasX));
    return joinPastedLines(doc.slice(0, from), text, behaviour.quotes);
  });
}

/**
 * The one-line rule of the pattern and the replacement: Enter never breaks
 * the line, and a pasted line break that reaches the editor (pastes into the
 * pattern are joined before, see joinPastes) is refused in the replacement
 * and joined in the pattern, unless the pattern is multi-line now.
 */
function oneLine(field: "pattern" | "replacement", notices: OneLineNotices): Extension {
  return EditorState.transactionFilter.of((tr): TransactionSpec | readonly TransactionSpec[] => {
    if (!tr.docChanged || tr.annotation(programChange)) return tr;
    if (tr.newDoc.lines <= 1) return tr;
    const behaviour = tr.startState.facet(flavorBehaviour);
    const paste = isPasteOrDrop(tr);
    if (field === "pattern" && multiLine(behaviour, tr.newDoc.toString())) return tr;
    if (!paste) return tr.newDoc.lines <= tr.startState.doc.lines ? tr : [];
    // Filters must not act; the notices wait for the transaction to be done.
    if (field === "replacement") {
      queueMicrotask(notices.refused);
      return [];
    }
    const doc = tr.startState.doc;
    const changes: { from: number; to: number; insert: string }[] = [];
    let caret = 0;
    let shift = 0;
    tr.changes.iterChanges((fromA, toA, _fromB, _toB, inserted) => {
      const text = inserted.toString();
      const insert = hasLineBreak(text) ? joinPastedLines(doc.sliceString(0, fromA), text, behaviour.quotes) : text;
      changes.push({ from: fromA, to: toA, insert });
      shift += insert.length - (toA - fromA);
      caret = toA + shift;
    });
    queueMicrotask(() => notices.joined(behaviour.hasX));
    return { changes, selection: { anchor: caret }, userEvent: tr.annotation(Transaction.userEvent) ?? "input.paste", scrollIntoView: true };
  });
}

const focusChanged = StateEffect.define<boolean>();
const reportFocus = EditorView.focusChangeEffect.of((_state, focusing) => focusChanged.of(focusing));

/** Where a set of transactions came from, as the store hears it. */
export function changeOrigin(transactions: readonly Transaction[]): ChangeOrigin {
  for (const tr of transactions) {
    const program = tr.annotation(programChange);
    if (program) return program;
  }
  const typed = transactions.some((tr) => tr.isUserEvent("input.type") || tr.isUserEvent("delete"));
  return typed ? "typed" : "user";
}

export interface EditorHooks {
  changed(field: EditorField, doc: Text, origin: ChangeOrigin): void;
  focus(field: EditorField, focused: boolean): void;
}

export interface EditorParents {
  pattern: HTMLElement;
  replacement: HTMLElement;
  text: HTMLElement;
  result: HTMLElement;
}

const baseKeys = keymap.of([...defaultKeymap, ...historyKeymap]);

function reporting(field: EditorField, hooks: EditorHooks) {
  return (transactions: readonly Transaction[], view: EditorView) => {
    view.update(transactions);
    for (const tr of transactions) {
      for (const effect of tr.effects) if (effect.is(focusChanged)) hooks.focus(field, effect.value);
    }
    if (transactions.some((tr) => tr.docChanged)) hooks.changed(field, view.state.doc, changeOrigin(transactions));
  };
}

export class Editors {
  readonly pattern: EditorView;
  readonly replacement: EditorView;
  readonly text: EditorView;
  readonly result: EditorView;
  private readonly patternColours = new Colouring();
  private readonly replacementColours = new Colouring();

  constructor(
    parents: EditorParents,
    docs: { pattern: Text; replacement: Text; text: Text },
    behaviour: FlavorBehaviour,
    hooks: EditorHooks,
    notices: OneLineNotices,
    extra: { pattern?: Extension[] } = {},
  ) {
    const field = (name: "pattern" | "replacement", doc: Text, hint: string, label: string, more: Extension[]) =>
      new EditorView({
        parent: parents[name],
        dispatchTransactions: reporting(name, hooks),
        state: EditorState.create({
          doc,
          extensions: [
            history(),
            drawSelection(),
            baseKeys,
            placeholder(hint),
            EditorView.lineWrapping,
            EditorView.contentAttributes.of({ "aria-label": label, spellcheck: "false", autocapitalize: "off", autocorrect: "off" }),
            behaviourCompartment.of(flavorBehaviour.of(behaviour)),
            oneLine(name, notices),
            reportFocus,
            ...more,
          ],
        }),
      });
    this.pattern = field("pattern", docs.pattern, "regular expression", "Pattern", [
      joinPastes(notices),
      this.patternColours.extension(),
      lintMarks,
      ...(extra.pattern ?? []),
    ]);
    this.replacement = field(
      "replacement",
      docs.replacement,
      "replacement: $1, $<name>, or $& for the whole match",
      "Replacement",
      [this.replacementColours.extension()],
    );
    this.text = new EditorView({
      parent: parents.text,
      dispatchTransactions: reporting("text", hooks),
      state: EditorState.create({
        doc: docs.text,
        extensions: [
          history(),
          drawSelection(),
          lineNumbers(),
          baseKeys,
          placeholder("Paste text to test against, or drop a file here"),
          EditorView.contentAttributes.of({ "aria-label": "Test text", spellcheck: "false" }),
          matchMarks,
          reportFocus,
        ],
      }),
    });
    this.result = new EditorView({
      parent: parents.result,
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

  /** The editor of a document field. */
  of(field: EditorField): EditorView {
    return field === "pattern" ? this.pattern : field === "replacement" ? this.replacement : this.text;
  }

  /** Swaps what depends on the flavor in both fields. */
  setBehaviour(behaviour: FlavorBehaviour): void {
    const effects = behaviourCompartment.reconfigure(flavorBehaviour.of(behaviour));
    this.pattern.dispatch({ effects });
    this.replacement.dispatch({ effects });
  }

  /** Swaps the functions that colour the pattern and the replacement. */
  setColourers(colourers: { pattern: Colourer; replacement: Colourer }): void {
    this.patternColours.reconfigure(this.pattern, colourers.pattern);
    this.replacementColours.reconfigure(this.replacement, colourers.replacement);
  }

  /**
   * Replaces a whole document as the program: `fileLoad` for a text put in
   * from a file or a workspace, `program` otherwise.
   */
  load(field: EditorField, text: string, origin: "program" | "fileLoad" = "program"): void {
    const view = this.of(field);
    view.dispatch({
      changes: { from: 0, to: view.state.doc.length, insert: text },
      selection: { anchor: field === "text" ? 0 : text.length },
      scrollIntoView: true,
      annotations: programChange.of(origin),
    });
  }

  destroy(): void {
    for (const view of [this.pattern, this.replacement, this.text, this.result]) view.destroy();
  }
}

/** Replaces a whole document of a read-only view. */
export function replaceDocument(view: EditorView, text: string): void {
  view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text }, annotations: programChange.of("program") });
}
