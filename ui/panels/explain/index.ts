// The Explain tab: the pattern as a tree of plain-English rows or as a
// railroad diagram, and in Replace mode the replacement as a second tree.
// Rows and boxes link to the editors: hovering marks a part, clicking selects
// it, the selection marks its row or box, and a dragged row moves or copies
// its part. The tab explains only while it is shown; a pattern over 2,000
// characters once typing pauses.
import type { Text } from "@codemirror/state";
import type { EditorView } from "@codemirror/view";
import { explainPattern } from "../../analysis/explain";
import { quantifierPlaces } from "../../analysis/lint";
import type { GroupEntry } from "../../analysis/pattern";
import type { FlavorId } from "../../catalogue";
import type { ExplainAs, PomskyAnswer } from "../../model/state";
import { copyToClipboard } from "../../shell/clipboard";
import { showToast } from "../../shell/toast";
import type { Panel, PanelContext } from "../panel";
import { shownTab } from "../side/model";
import { DiagramDialog } from "./diagram-dialog";
import { button, zoomButtons } from "./diagram-tools";
import { type DiagramSource, DiagramView } from "./diagram-view";
import { applyDragEdit, EditorLink } from "./editor-link";
import {
  dragEdit,
  type Dragged,
  type ExplainedRun,
  explainTarget,
  pomskyHeading,
  type QuantifierPlaces,
  redrawDelay,
  type Span,
} from "./model";
import { explainReplacement } from "./replacement";
import { ExplainTreeView } from "./tree-view";
import { buildExplainView, type ExplainParts } from "./view";

interface ExplainSlice {
  /** The tab is on screen. */
  shown: boolean;
  flavor: FlavorId;
  flags: string;
  pattern: Text;
  replacement: Text;
  replace: boolean;
  escapes: boolean;
  explainAs: ExplainAs;
  pomsky: PomskyAnswer | null;
  groups: readonly GroupEntry[];
  catalogueVersion: number;
}

function selectionOf(view: EditorView): { from: number; to: number } {
  const { from, to } = view.state.selection.main;
  return { from, to };
}

let measuredWidth: number | null = null;

/** The width of one character of the diagram's 12-pixel monospaced text, measured once. */
function monospaceWidth(): number {
  if (measuredWidth !== null) return measuredWidth;
  const context = document.createElement("canvas").getContext("2d");
  const family = getComputedStyle(document.documentElement).getPropertyValue("--mono").trim() || "monospace";
  if (!context) return 7.2;
  context.font = `12px ${family}`;
  const width = context.measureText("0".repeat(100)).width / 100;
  measuredWidth = width > 0 ? width : 7.2;
  return measuredWidth;
}

class ExplainTab {
  private readonly parts: ExplainParts;
  private readonly patternTree: ExplainTreeView;
  private readonly replacementTree: ExplainTreeView;
  private readonly diagram: DiagramView;
  private readonly dialog: DiagramDialog;
  private readonly stopZoom: () => void;
  private readonly link = new EditorLink();
  private slice: ExplainSlice | null = null;
  /** The pattern's explanation is behind what the state says. */
  private stale = true;
  private timer: number | null = null;
  /** What the pattern tree describes now; null before the first drawing. */
  private explained: ExplainedRun | null = null;
  private pomskyShown = false;
  private copyRestore: number | null = null;

  constructor(
    host: HTMLElement,
    private readonly context: PanelContext,
  ) {
    const { editors } = context;
    this.parts = buildExplainView(host);
    this.patternTree = new ExplainTreeView(
      this.parts.tree,
      {
        hover: (span) => this.linked() && EditorLink.hover(editors.pattern, span),
        select: (span) => this.linked() && this.selectIn(editors.pattern, span),
        move: (dragged, position, copy) => this.linked() && this.move(dragged, position, copy),
      },
      { label: "The pattern, part by part" },
    );
    this.replacementTree = new ExplainTreeView(
      this.parts.replacementTree,
      {
        hover: (span) => EditorLink.hover(editors.replacement, span),
        select: (span) => this.selectIn(editors.replacement, span),
        move: () => {},
      },
      { label: "The replacement, part by part", draggable: false, emptyHint: "" },
    );
    this.diagram = new DiagramView(this.parts.diagram, {
      hover: (span) => this.linked() && EditorLink.hover(editors.pattern, span),
      select: (span) => this.linked() && this.selectIn(editors.pattern, span),
    });
    this.dialog = new DiagramDialog(document.getElementById("overlays") ?? document.body, {
      hover: (span) => this.linked() && EditorLink.hover(editors.pattern, span),
      select: (span) => this.linked() && this.selectIn(editors.pattern, span, false),
    });
    const zoom = zoomButtons("diagram", this.diagram);
    this.stopZoom = zoom.stop;
    const open = button("diagram-open", "Open larger", "Open it larger, over the app");
    open.addEventListener("click", () => this.dialog.open(this.diagram.drawn()));
    this.parts.diagramTools.append(...zoom.buttons, open);
    this.link.link(
      editors.pattern,
      {
        selection: (from, to) => {
          if (!this.linked() || this.stale) return;
          this.patternTree.markActive(from, to);
          this.diagram.markActive(from, to);
          this.dialog.markActive(from, to);
        },
      },
      {
        edit: (state, dragged, position, copy) =>
          this.linked() ? dragEdit(state.doc.toString(), this.places(), dragged, position, copy) : null,
      },
    );
    this.link.link(editors.replacement, { selection: (from, to) => this.replacementTree.markActive(from, to) });
    this.listen();
  }

  update(slice: ExplainSlice, previous: ExplainSlice | null): void {
    this.slice = slice;
    this.showView(slice);
    const patternChanged =
      !previous ||
      slice.flavor !== previous.flavor ||
      slice.flags !== previous.flags ||
      slice.pattern !== previous.pattern ||
      slice.pomsky !== previous.pomsky ||
      slice.explainAs !== previous.explainAs ||
      slice.catalogueVersion !== previous.catalogueVersion;
    if (patternChanged) this.stale = true;
    if (!slice.shown) {
      this.cancelTimer();
      return;
    }
    if (this.stale) {
      const delay = previous?.shown ? redrawDelay(slice.pattern.length) : 0;
      this.cancelTimer();
      if (delay === 0) this.drawPattern();
      else this.timer = window.setTimeout(() => this.drawPattern(), delay);
    }
    this.drawReplacement();
  }

  destroy(): void {
    this.cancelTimer();
    if (this.copyRestore !== null) clearTimeout(this.copyRestore);
    EditorLink.hover(this.context.editors.pattern, null);
    EditorLink.hover(this.context.editors.replacement, null);
    this.link.destroy();
    this.stopZoom();
    this.diagram.destroy();
    this.dialog.destroy();
    this.patternTree.destroy();
    this.replacementTree.destroy();
  }

  /** The pattern tree acts on the editor only when it describes the editor's text (not Pomsky's regex). */
  private linked(): boolean {
    return this.slice !== null && !this.context.catalogue.isPomskyFlavor(this.slice.flavor);
  }

  private cancelTimer(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }

  private showView(slice: ExplainSlice): void {
    const p = this.parts;
    const tree = slice.explainAs === "tree";
    p.asTree.setAttribute("aria-checked", String(tree));
    p.asDiagram.setAttribute("aria-checked", String(!tree));
    p.tree.hidden = !tree;
    p.diagram.hidden = tree;
    p.expand.hidden = !tree;
    p.collapse.hidden = !tree;
    p.diagramTools.hidden = tree;
    p.patternHeading.hidden = !slice.replace;
    p.replacementSection.hidden = !slice.replace;
    const { catalogue } = this.context;
    const pomsky = catalogue.isPomskyFlavor(slice.flavor);
    p.copyCommented.hidden = pomsky || !catalogue.hasFlag(slice.flavor, "x");
    p.copyCommented.disabled = slice.pattern.length === 0;
    p.pomsky.hidden = !(pomsky && slice.pattern.length > 0 && this.pomskyShown);
  }

  private drawPattern(): void {
    this.timer = null;
    const slice = this.slice;
    if (!slice) return;
    const { catalogue, core, editors } = this.context;
    const pomsky = catalogue.isPomskyFlavor(slice.flavor);
    const pattern = slice.pattern.toString();
    const target = explainTarget(pattern, slice.flavor, slice.flags, pomsky ? catalogue.runFlavor(slice.flavor) : null, slice.pomsky);
    if (target.kind === "waiting") return;
    this.stale = false;
    const { run } = target;
    this.explained = run;
    this.pomskyShown = target.pomsky !== null;
    if (target.pomsky) {
      const label = catalogue.get(run.flavor as FlavorId).label;
      this.parts.pomskyLabel.textContent = pomskyHeading(label, target.pomsky.regex !== null);
      this.parts.pomskyRegex.textContent = target.pomsky.regex ?? "";
      this.parts.pomskyRegex.hidden = target.pomsky.regex === null;
      this.parts.pomskyCopy.hidden = target.pomsky.regex === null;
    }
    this.parts.pomsky.hidden = !(pomsky && pattern.length > 0 && this.pomskyShown);
    if (slice.explainAs === "diagram") {
      const source = this.diagramSource(run);
      this.diagram.render(source);
      this.dialog.update(source);
    } else {
      const items = run.source === "" ? [] : explainPattern(core, run.flavor, run.source, run.flags);
      this.patternTree.render(items, run.source);
      this.diagram.render(null);
    }
    if (!pomsky) {
      const { from, to } = selectionOf(editors.pattern);
      this.patternTree.markActive(from, to);
      this.diagram.markActive(from, to);
      this.dialog.markActive(from, to);
    }
  }

  /** Lays the pattern out as a diagram for a width; nothing for an empty pattern. */
  private diagramSource(run: ExplainedRun): DiagramSource | null {
    if (run.source === "") return null;
    const { core } = this.context;
    const charWidth = monospaceWidth();
    return (width) =>
      core.value("railroadDiagram", { flavor: run.flavor, pattern: run.source, flags: run.flags, width, charWidth });
  }

  private drawReplacement(): void {
    const slice = this.slice;
    if (!slice || !slice.replace) return;
    const { catalogue, core, editors } = this.context;
    const flavor = catalogue.runFlavor(slice.flavor);
    const groups = catalogue.isPomskyFlavor(slice.flavor) ? this.compiledGroups() : slice.groups;
    const template = slice.replacement.toString();
    this.replacementTree.render(explainReplacement(core, template, groups, slice.escapes, flavor), template);
    const { from, to } = selectionOf(editors.replacement);
    this.replacementTree.markActive(from, to);
  }

  /** A Pomsky pattern's groups are those of the regex it compiled to. */
  private compiledGroups(): readonly GroupEntry[] {
    const run = this.explained;
    if (!run || run.source === "") return [];
    return this.context.core.value("patternSummary", { flavor: run.flavor, pattern: run.source, flags: run.flags }).groups;
  }

  /** Where a quantifier goes in the pattern as it is now, for a drag edit. */
  private places(): QuantifierPlaces | null {
    const slice = this.slice;
    if (!slice) return null;
    const pattern = this.context.editors.pattern.state.doc.toString();
    return quantifierPlaces(this.context.core, slice.flavor, pattern, slice.flags);
  }

  private selectIn(view: EditorView, span: Span, focus = true): void {
    view.dispatch({ selection: { anchor: span.start, head: span.end }, scrollIntoView: true });
    if (focus) view.focus();
  }

  private move(dragged: Dragged, position: number, copy: boolean): void {
    const view = this.context.editors.pattern;
    const edit = dragEdit(view.state.doc.toString(), this.places(), dragged, position, copy);
    if (edit) applyDragEdit(view, edit, copy);
  }

  private listen(): void {
    const p = this.parts;
    const { dispatch } = this.context;
    p.asTree.addEventListener("click", () => dispatch({ type: "explainAsSet", as: "tree" }));
    p.asDiagram.addEventListener("click", () => dispatch({ type: "explainAsSet", as: "diagram" }));
    p.expand.addEventListener("click", () => this.patternTree.expandAll());
    p.collapse.addEventListener("click", () => this.patternTree.collapseAll());
    p.pomskyCopy.addEventListener("click", () => void this.copy(p.pomskyRegex.textContent ?? "", p.pomskyCopy, "Copy"));
    p.copyCommented.addEventListener("click", () => void this.copyCommented());
  }

  private async copyCommented(): Promise<void> {
    const slice = this.slice;
    if (!slice) return;
    const answer = this.context.core.call("commentedPattern", {
      flavor: slice.flavor,
      pattern: slice.pattern.toString(),
      flags: slice.flags,
    });
    if (!answer.ok) {
      showToast(answer.error);
      return;
    }
    const copied = await copyToClipboard(answer.value.pattern);
    showToast(copied ? "Copied the pattern with a comment on every part." : "Couldn’t copy to the clipboard.");
  }

  private async copy(text: string, button: HTMLButtonElement, label: string): Promise<void> {
    button.textContent = (await copyToClipboard(text)) ? "Copied" : "Failed";
    if (this.copyRestore !== null) clearTimeout(this.copyRestore);
    this.copyRestore = window.setTimeout(() => (button.textContent = label), 1_200);
  }
}

export const explainPanel: Panel<ExplainSlice> = {
  name: "explain",
  select: (state, { derive }) => ({
    shown: state.side && shownTab(state.tab, state.textMode) === "explain",
    flavor: state.flavor,
    flags: derive.effectiveFlags(state.flavor, state.selected),
    pattern: state.docs.pattern,
    replacement: state.docs.replacement,
    replace: state.replace,
    escapes: state.replacementEscapes,
    explainAs: state.explainAs,
    pomsky: state.pomsky,
    groups: derive.summary(state).groups,
    catalogueVersion: state.catalogueVersion,
  }),
  mount(host, context) {
    const tab = new ExplainTab(host, context);
    return {
      update: (slice, previous) => tab.update(slice, previous),
      destroy: () => tab.destroy(),
    };
  },
};
