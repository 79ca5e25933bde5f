// A railroad diagram drawn into a container: the core lays it out as SVG for
// the width the container offers; this view puts it in, scales it by the
// zoom, gives each part its tooltip, follows the pointer and marks the part
// the editor's selection is in. It redraws only on render, zoom and a real
// change of width.
import {
  activePart,
  availableWidth,
  clampZoom,
  REDRAW_DELAY_MS,
  REDRAW_WIDTH_CHANGE,
  type SpannedPart,
  steppedZoom,
} from "./diagram-model";

export interface Span {
  start: number;
  end: number;
}

/** A laid-out diagram in diagram units; an empty `svg` draws nothing. */
export interface DiagramLayout {
  svg: string;
  width: number;
  height: number;
}

/** Lays the diagram out for a width in diagram units. */
export type DiagramSource = (width: number) => DiagramLayout;

export interface DiagramCallbacks {
  hover(span: Span | null): void;
  select(span: Span): void;
}

interface DrawnPart extends SpannedPart {
  element: Element;
}

function spanOf(element: Element): Span | null {
  const start = Number(element.getAttribute("data-start"));
  const end = Number(element.getAttribute("data-end"));
  return Number.isInteger(start) && Number.isInteger(end) ? { start, end } : null;
}

export class DiagramView {
  private source: DiagramSource | null = null;
  private layout: DiagramLayout | null = null;
  private parts: DrawnPart[] = [];
  private zoomLevel = 1;
  private drawnWidth = 0;
  private readonly zoomListeners = new Set<(zoom: number) => void>();
  private readonly resize: ResizeObserver;
  private resizeTimer: number | null = null;
  private hovered: Element | null = null;
  private active: { from: number; to: number } | null = null;

  constructor(
    private readonly container: HTMLElement,
    private readonly callbacks: DiagramCallbacks,
  ) {
    this.resize = new ResizeObserver(() => this.widthChanged());
    this.resize.observe(container);
    container.addEventListener("pointerover", this.onOver);
    container.addEventListener("pointerleave", this.onLeave);
    container.addEventListener("click", this.onClick);
    container.addEventListener("wheel", this.onWheel, { passive: false });
  }

  /** Draws a diagram, or empties the container for none. */
  render(source: DiagramSource | null): void {
    this.source = source;
    this.draw();
  }

  /** The last render's source, for a larger view of the same diagram. */
  drawn(): DiagramSource | null {
    return this.source;
  }

  /** The SVG as laid out, unscaled; empty when nothing is drawn. */
  svg(): DiagramLayout | null {
    return this.layout && this.layout.svg !== "" ? this.layout : null;
  }

  zoom(): number {
    return this.zoomLevel;
  }

  setZoom(zoom: number): void {
    this.zoomLevel = clampZoom(zoom);
    this.draw();
    for (const listener of this.zoomListeners) listener(this.zoomLevel);
  }

  step(direction: 1 | -1): void {
    this.setZoom(steppedZoom(this.zoomLevel, direction));
  }

  onZoom(listener: (zoom: number) => void): () => void {
    this.zoomListeners.add(listener);
    return () => this.zoomListeners.delete(listener);
  }

  /** Marks the smallest part that holds the selection. */
  markActive(from: number, to: number): void {
    this.active = { from, to };
    for (const part of this.parts) part.element.classList.remove("rr-active");
    activePart(this.parts, from, to)?.element.classList.add("rr-active");
  }

  destroy(): void {
    this.resize.disconnect();
    if (this.resizeTimer !== null) clearTimeout(this.resizeTimer);
    this.container.removeEventListener("pointerover", this.onOver);
    this.container.removeEventListener("pointerleave", this.onLeave);
    this.container.removeEventListener("click", this.onClick);
    this.container.removeEventListener("wheel", this.onWheel);
    this.container.replaceChildren();
  }

  private draw(): void {
    this.hovered = null;
    this.parts = [];
    const pixels = this.container.clientWidth;
    this.drawnWidth = pixels;
    if (this.source === null) {
      this.layout = null;
      this.container.replaceChildren();
      return;
    }
    const layout = this.source(availableWidth(pixels, this.zoomLevel));
    this.layout = layout;
    if (layout.svg === "") {
      this.container.replaceChildren();
      return;
    }
    // The core writes the SVG and escapes every text taken from the pattern.
    const picture = new DOMParser().parseFromString(layout.svg, "image/svg+xml").documentElement;
    if (picture.nodeName !== "svg") {
      this.container.replaceChildren();
      return;
    }
    const svg = document.importNode(picture, true);
    svg.setAttribute("width", String(Math.round(layout.width * this.zoomLevel)));
    svg.setAttribute("height", String(Math.round(layout.height * this.zoomLevel)));
    svg.setAttribute("role", "img");
    svg.setAttribute("aria-label", "The pattern as a railroad diagram");
    for (const element of svg.querySelectorAll("[data-title]")) {
      const title = document.createElementNS("http://www.w3.org/2000/svg", "title");
      title.textContent = element.getAttribute("data-title");
      element.prepend(title);
    }
    for (const element of svg.querySelectorAll("[data-start]")) {
      const span = spanOf(element);
      if (span) this.parts.push({ ...span, element });
    }
    this.container.replaceChildren(svg);
    if (this.active) this.markActive(this.active.from, this.active.to);
  }

  private widthChanged(): void {
    const pixels = this.container.clientWidth;
    if (pixels === 0 || Math.abs(pixels - this.drawnWidth) < REDRAW_WIDTH_CHANGE || this.source === null) return;
    if (this.resizeTimer !== null) clearTimeout(this.resizeTimer);
    this.resizeTimer = window.setTimeout(() => {
      this.resizeTimer = null;
      this.draw();
    }, REDRAW_DELAY_MS);
  }

  private partAt(target: EventTarget | null): Element | null {
    return target instanceof Element ? target.closest("[data-start]") : null;
  }

  private readonly onOver = (event: PointerEvent) => {
    const part = this.partAt(event.target);
    if (part === this.hovered) return;
    this.hovered?.classList.remove("rr-hover");
    this.hovered = part;
    part?.classList.add("rr-hover");
    this.callbacks.hover(part ? spanOf(part) : null);
  };

  private readonly onLeave = () => {
    this.hovered?.classList.remove("rr-hover");
    this.hovered = null;
    this.callbacks.hover(null);
  };

  private readonly onClick = (event: MouseEvent) => {
    const part = this.partAt(event.target);
    const span = part ? spanOf(part) : null;
    if (span) this.callbacks.select(span);
  };

  // Ctrl (or Cmd) and the wheel zoom instead of scrolling.
  private readonly onWheel = (event: WheelEvent) => {
    if (!(event.ctrlKey || event.metaKey) || event.deltaY === 0) return;
    event.preventDefault();
    this.step(event.deltaY < 0 ? 1 : -1);
  };
}
