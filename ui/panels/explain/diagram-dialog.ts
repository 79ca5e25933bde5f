// The diagram opened larger, over the app, with its own zoom and the buttons
// that save it as an SVG or a PNG file. Pointing and clicking act on the
// pattern as in the tab; a click selects without taking the focus out of the
// dialog.
import { showToast } from "../../shell/toast";
import { button, zoomButtons } from "./diagram-tools";
import { type DiagramCallbacks, type DiagramSource, DiagramView } from "./diagram-view";
import { PNG_FILE, pngFile, SVG_FILE, saveFile, svgFile } from "./diagram-export";

const message = (error: unknown) => (error instanceof Error ? error.message : String(error));

export class DiagramDialog {
  private readonly dialog: HTMLDialogElement;
  private readonly view: DiagramView;
  private readonly stopZoom: () => void;

  constructor(
    parent: HTMLElement,
    callbacks: DiagramCallbacks,
  ) {
    const dialog = document.createElement("dialog");
    dialog.id = "diagram-dialog";
    dialog.className = "diagram-dialog";
    dialog.setAttribute("aria-label", "Railroad diagram");
    const head = document.createElement("div");
    head.className = "diagram-dialog-head";
    const large = document.createElement("div");
    large.id = "diagram-large";
    large.className = "diagram-large";
    this.view = new DiagramView(large, callbacks);
    const zoom = zoomButtons("diagram-large", this.view);
    this.stopZoom = zoom.stop;
    const saveSvg = button("diagram-save", "Save SVG…", "Save the diagram as an SVG file");
    const savePng = button("diagram-save-png", "Save PNG…", "Save the diagram as a PNG image, at twice its size");
    const close = button("diagram-close", "×", "Close", "diagram-close");
    close.setAttribute("aria-label", "Close the diagram");
    const spacer = document.createElement("span");
    spacer.className = "diagram-dialog-spacer";
    head.append(...zoom.buttons, spacer, saveSvg, savePng, close);
    dialog.append(head, large);
    parent.append(dialog);
    this.dialog = dialog;

    close.addEventListener("click", () => dialog.close());
    dialog.addEventListener("close", () => {
      callbacks.hover(null);
      this.view.render(null);
    });
    dialog.addEventListener("click", (event) => {
      if (event.target === dialog) dialog.close();
    });
    saveSvg.addEventListener("click", () => void this.save("svg"));
    savePng.addEventListener("click", () => void this.save("png"));
  }

  open(source: DiagramSource | null): void {
    if (source === null) return;
    if (!this.dialog.open) this.dialog.showModal();
    this.view.render(source);
  }

  get isOpen(): boolean {
    return this.dialog.open;
  }

  markActive(from: number, to: number): void {
    if (this.dialog.open) this.view.markActive(from, to);
  }

  /** Draws the dialog's diagram again, when it is open, from a new source. */
  update(source: DiagramSource | null): void {
    if (this.dialog.open) this.view.render(source);
  }

  destroy(): void {
    this.stopZoom();
    this.view.destroy();
    this.dialog.remove();
  }

  private async save(kind: "svg" | "png"): Promise<void> {
    const layout = this.view.svg();
    if (!layout) return;
    try {
      const bytes = kind === "svg" ? new TextEncoder().encode(svgFile(layout)) : await pngFile(layout);
      const path = await saveFile(kind === "svg" ? SVG_FILE : PNG_FILE, bytes);
      if (path !== null) showToast(`Saved as ${path}.`);
    } catch (error) {
      showToast(`Couldn’t save the diagram: ${message(error)}`);
    }
  }
}
