// The Code tab: ready-to-paste code using the pattern in one of 24
// languages, from the core's generator. When the language's engine differs
// from the flavor's, the conversion's notes come with the code, and the
// converted pattern is run on the test text in that engine by a side runner
// of the tab's own, to say whether it finds the same matches.
import type { Text } from "@codemirror/state";
import type { CoreArgs } from "../../core/calls";
import type { Tests } from "../../model/documents";
import type { CodeOperation, ShownRun } from "../../model/state";
import { SideRunner } from "../../run/side-runner";
import type { Panel, PanelContext } from "../panel";
import { escapesSwitchState } from "../toolbar/model";
import { CodeHighlighter, type HighlightedLines } from "./highlight";
import {
  type CheckLine,
  compareRuns,
  type GeneratedCode,
  menuGroups,
  NO_PATTERN,
  noLanguageText,
  OPERATIONS,
  pendingText,
} from "./model";

/** The side runner's limit for the check. */
export const CODE_CHECK_LIMIT_MS = 5_000;

interface CodeSlice {
  open: boolean;
  flavor: string;
  /** The pattern, or for a Pomsky flavor the regex it compiled to ("" until then). */
  pattern: Text | string;
  flags: string;
  replacement: Text | null;
  escapes: boolean;
  tests: Tests;
  language: string;
  operation: CodeOperation;
  shown: ShownRun;
  text: Text;
}

function el<K extends keyof HTMLElementTagNameMap>(tag: K, className?: string, text?: string): HTMLElementTagNameMap[K] {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

export const codePanel: Panel<CodeSlice> = {
  name: "code",
  select: (state, { derive, catalogue }) => {
    const run = catalogue.runFlavor(state.flavor);
    // A Pomsky expression's code is written for the regex it compiles to, once the compiler answered.
    let pattern: Text | string = state.docs.pattern;
    if (catalogue.isPomskyFlavor(state.flavor)) {
      const answer = state.pomsky;
      const source = state.docs.pattern.toString();
      pattern = answer && answer.source === source && answer.target === run ? (answer.regex ?? "") : "";
    }
    return {
      open: state.tab === "code",
      flavor: state.flavor,
      pattern,
      flags: derive.effectiveFlags(state.flavor, state.selected),
      replacement: state.replace ? state.docs.replacement : null,
      escapes: state.replacementEscapes && escapesSwitchState(run).enabled,
      tests: state.tests,
      language: state.codeLanguage,
      operation: state.codeOperation,
      shown: state.run.shown,
      text: state.docs.text,
    };
  },
  mount(host, context) {
    return new CodeView(host, context);
  },
};

class CodeView {
  private slice: CodeSlice | null = null;
  private readonly select = el("select", "code-language");
  private readonly radios = new Map<string, HTMLButtonElement>();
  private readonly copy = el("button", "code-copy", "Copy");
  private readonly code = el("code");
  private readonly notes = el("ul", "code-notes");
  private readonly checkLine = el("div", "code-check");
  private readonly checkText = el("span");
  private generated: GeneratedCode | null = null;
  private hiddenNotes = new Set<string>();
  private checkHidden = false;
  private lastFlavor: string | null = null;
  private lastKey = "";
  private lastMenuFlavor = "";
  private runner: SideRunner | null = null;
  private checkGeneration = 0;
  private checked: { key: string; shown: ShownRun } | null = null;
  private readonly highlighter = new CodeHighlighter();
  /** The language and text the code element shows, so a rendering with the same code leaves it (and its colours) alone. */
  private shownCode = "";
  private codeGeneration = 0;

  constructor(
    private readonly host: HTMLElement,
    private readonly context: PanelContext,
  ) {
    host.replaceChildren();
    const bar = el("div", "code-bar");
    const label = el("label", "code-language-label", "Language");
    this.select.id = "code-language";
    label.htmlFor = this.select.id;
    this.select.addEventListener("change", () => context.dispatch({ type: "codeLanguageSet", language: this.select.value }));
    const group = el("div", "code-operations");
    group.setAttribute("role", "radiogroup");
    group.setAttribute("aria-label", "What the code does");
    for (const op of OPERATIONS) {
      const button = el("button", "code-operation", op.button);
      button.type = "button";
      button.setAttribute("role", "radio");
      button.title = op.title;
      button.dataset.operation = op.id;
      button.addEventListener("click", () => context.dispatch({ type: "codeOperationSet", operation: op.id }));
      group.append(button);
      this.radios.set(op.id, button);
    }
    group.addEventListener("keydown", (event) => this.moveOperation(event));
    this.copy.type = "button";
    this.copy.title = "Copy the code";
    this.copy.addEventListener("click", () => void this.copyCode());
    bar.append(label, this.select, group, this.copy);
    const pre = el("pre", "code-text");
    pre.append(this.code);
    const hideCheck = this.hideButton(() => {
      this.checkHidden = true;
      this.checkLine.hidden = true;
    });
    this.checkLine.append(this.checkText, hideCheck);
    this.checkLine.hidden = true;
    this.checkLine.setAttribute("role", "status");
    host.append(bar, this.checkLine, this.notes, pre);
  }

  update(slice: CodeSlice): void {
    this.slice = slice;
    if (this.lastFlavor !== null && slice.flavor !== this.lastFlavor && slice.language !== "") {
      this.lastFlavor = slice.flavor;
      // A new flavor: the language is chosen anew.
      this.context.dispatch({ type: "codeLanguageSet", language: "" });
      return;
    }
    this.lastFlavor = slice.flavor;
    if (!slice.open) return;
    this.render(slice);
    this.check(slice);
  }

  destroy(): void {
    this.checkGeneration++;
    this.codeGeneration++;
    this.runner?.destroy();
    this.host.replaceChildren();
  }

  private render(slice: CodeSlice): void {
    const { catalogue, core } = this.context;
    const flavorLabel = catalogue.get(slice.flavor).label;
    const pattern = slice.pattern.toString();
    const key = JSON.stringify([slice.flavor, pattern, slice.flags]);
    if (key !== this.lastKey) {
      this.hiddenNotes.clear();
      this.checkHidden = false;
      this.lastKey = key;
    }
    const request: CoreArgs<"generateCode"> = {
      flavor: catalogue.runFlavor(slice.flavor),
      pattern,
      flags: slice.flags,
    };
    const chosen = slice.language !== "" && pattern !== "";
    if (chosen) {
      request.language = slice.language;
      request.operation = slice.operation;
      if (slice.replacement) {
        request.replacement = slice.replacement.toString();
        request.replacementEscapes = slice.escapes;
      }
      request.shouldMatch = slice.tests.match;
      request.shouldNotMatch = slice.tests.noMatch;
    }
    const answer = core.call("generateCode", request);
    if (!answer.ok) throw new Error(answer.error);
    const generated = answer.value;
    this.generated = chosen ? generated : null;
    this.drawMenu(generated, slice, flavorLabel);
    for (const [id, button] of this.radios) {
      const on = id === slice.operation;
      button.setAttribute("aria-checked", String(on));
      button.tabIndex = on ? 0 : -1;
    }
    if (pattern === "") this.showCode(NO_PATTERN, "");
    else if (slice.language === "") this.showCode(noLanguageText(flavorLabel), "");
    else this.showCode(generated.code ?? "", slice.language);
    this.copy.disabled = !chosen;
    this.drawNotes(chosen ? (generated.notes ?? []) : []);
  }

  /** Shows the code as plain text at once, then in colour once the highlighter answers, if nothing newer was shown meanwhile. */
  private showCode(text: string, language: string): void {
    const key = JSON.stringify([language, text]);
    if (key === this.shownCode) return;
    this.shownCode = key;
    this.code.classList.remove("highlighted");
    this.code.textContent = text;
    const generation = ++this.codeGeneration;
    if (language === "") return;
    void this.highlighter.highlight(text, language).then((lines) => {
      if (lines && generation === this.codeGeneration) this.drawHighlighted(lines);
    });
  }

  private drawHighlighted(lines: HighlightedLines): void {
    const nodes: Node[] = [];
    lines.forEach((line, index) => {
      if (index > 0) nodes.push(document.createTextNode("\n"));
      for (const token of line) {
        const span = el("span", undefined, token.text);
        for (const [name, value] of Object.entries(token.style)) span.style.setProperty(name, value);
        nodes.push(span);
      }
    });
    this.code.classList.add("highlighted");
    this.code.replaceChildren(...nodes);
  }

  private drawMenu(generated: GeneratedCode, slice: CodeSlice, flavorLabel: string): void {
    if (this.lastMenuFlavor !== slice.flavor) {
      this.lastMenuFlavor = slice.flavor;
      const placeholder = el("option", undefined, "Choose a language…");
      placeholder.value = "";
      placeholder.disabled = true;
      const groups = menuGroups(generated.languages, flavorLabel).map((group) => {
        const optgroup = el("optgroup");
        optgroup.label = group.label;
        for (const language of group.languages) {
          const option = el("option", undefined, language.label);
          option.value = language.id;
          optgroup.append(option);
        }
        return optgroup;
      });
      this.select.replaceChildren(placeholder, ...groups);
    }
    this.select.value = slice.language;
  }

  private drawNotes(notes: readonly string[]): void {
    this.notes.replaceChildren(
      ...notes
        .filter((note) => !this.hiddenNotes.has(note))
        .map((note) => {
          const item = el("li", "code-note");
          item.append(
            el("span", undefined, note),
            this.hideButton(() => {
              this.hiddenNotes.add(note);
              item.remove();
            }),
          );
          return item;
        }),
    );
  }

  private hideButton(hide: () => void): HTMLButtonElement {
    const button = el("button", "code-hide", "Hide");
    button.type = "button";
    button.title = "Hide this until the pattern changes";
    button.addEventListener("click", hide);
    return button;
  }

  /** Runs the converted pattern in its engine and compares it with the workspace's run. */
  private check(slice: CodeSlice): void {
    const check = this.generated?.check;
    const engine = check?.engine;
    if (!check || !engine || slice.shown.kind !== "answer") {
      if (!check) {
        this.checked = null;
        this.checkLine.hidden = true;
      }
      return;
    }
    const key = JSON.stringify([check.flavor, check.source, check.flags]);
    if (this.checked && this.checked.key === key && this.checked.shown === slice.shown) return;
    this.checked = { key, shown: slice.shown };
    const here = slice.shown.result;
    const text = slice.text.toString();
    this.showCheck({ text: pendingText(engine), cls: "pending" });
    const generation = ++this.checkGeneration;
    this.runner ??= new SideRunner(this.context.makeClient, CODE_CHECK_LIMIT_MS);
    void this.runner.run({ flavor: check.flavor, source: check.source, flags: check.flags }, text).then((there) => {
      if (generation !== this.checkGeneration) return;
      this.showCheck(compareRuns(engine, text, here, there));
    });
  }

  private showCheck(line: CheckLine): void {
    this.checkText.textContent = line.text;
    this.checkLine.className = `code-check ${line.cls}`;
    this.checkLine.hidden = this.checkHidden;
  }

  private async copyCode(): Promise<void> {
    const code = this.generated?.code;
    if (code === undefined) return;
    await navigator.clipboard.writeText(code);
  }

  /** Arrow keys move the choice along the radio group, as radio buttons do. */
  private moveOperation(event: KeyboardEvent): void {
    const step = event.key === "ArrowRight" || event.key === "ArrowDown" ? 1 : event.key === "ArrowLeft" || event.key === "ArrowUp" ? -1 : 0;
    if (step === 0 || !this.slice) return;
    event.preventDefault();
    const ids = OPERATIONS.map((op) => op.id);
    const next = ids[(ids.indexOf(this.slice.operation) + step + ids.length) % ids.length];
    this.context.dispatch({ type: "codeOperationSet", operation: next });
    this.radios.get(next)?.focus();
  }
}
