// One splitter: the pointer, the arrow keys and a double click set the size
// of the pane after it, which is stored on release and read back at start.
// The stored size is what the user chose; what is applied is that size kept
// within the room there is now, so a smaller window doesn't lose the choice.
import { readKey, writeKey } from "../../model/persist";
import {
  type Axis,
  clampPane,
  draggedSize,
  keyDelta,
  layoutKey,
  MIN_PANE,
  OTHER_SIDE_MIN,
  readSizes,
  type SplitterName,
  type StoredSizes,
  writeSizes,
} from "./model";

export interface SplitterParts {
  name: SplitterName;
  element: HTMLElement;
  /** The pane before the splitter, which keeps what the other one leaves. */
  before: HTMLElement;
  /** The pane after it, whose size the splitter sets. */
  pane: HTMLElement;
  storage: Storage | null;
  /** Sets the pane's size, or null for the default size. */
  apply(size: number | null): void;
}

export class Splitter {
  private readonly sizes: StoredSizes;
  private axis: Axis = "width";
  private drag: { pointer: number; from: number; size: number; room: number } | null = null;
  private readonly stops: (() => void)[] = [];

  constructor(private readonly parts: SplitterParts) {
    this.sizes = readSizes(readKey(parts.storage, layoutKey(parts.name)));
    const { element } = parts;
    this.listen(element, "pointerdown", (event) => this.start(event));
    this.listen(element, "pointermove", (event) => this.move(event));
    this.listen(element, "pointerup", () => this.end());
    this.listen(element, "pointercancel", () => this.end());
    this.listen(element, "lostpointercapture", () => this.end());
    this.listen(element, "dblclick", () => this.reset());
    this.listen(element, "keydown", (event) => this.key(event));
  }

  /** Sets the splitter's direction and applies the chosen size within the room there is now. */
  layout(axis: Axis): void {
    this.axis = axis;
    this.parts.element.setAttribute("aria-orientation", axis === "width" ? "vertical" : "horizontal");
    if (this.parts.element.hidden || this.parts.pane.hidden) return;
    const chosen = this.sizes[axis];
    this.parts.apply(chosen === undefined ? null : clampPane(chosen, this.room(), axis));
    this.describe();
  }

  destroy(): void {
    this.stops.forEach((stop) => stop());
    this.end();
  }

  private listen<K extends keyof HTMLElementEventMap>(
    target: HTMLElement,
    type: K,
    handler: (event: HTMLElementEventMap[K]) => void,
  ): void {
    target.addEventListener(type, handler);
    this.stops.push(() => target.removeEventListener(type, handler));
  }

  private measure(element: HTMLElement): number {
    const box = element.getBoundingClientRect();
    return this.axis === "width" ? box.width : box.height;
  }

  /** The room both panes share. */
  private room(): number {
    return this.measure(this.parts.before) + this.measure(this.parts.pane);
  }

  private set(size: number): void {
    this.sizes[this.axis] = size;
    this.parts.apply(size);
    this.describe();
  }

  private save(): void {
    writeKey(this.parts.storage, layoutKey(this.parts.name), writeSizes(this.sizes));
  }

  private describe(): void {
    const { element } = this.parts;
    const room = this.room();
    element.setAttribute("aria-valuemin", String(MIN_PANE[this.axis]));
    element.setAttribute("aria-valuemax", String(Math.max(MIN_PANE[this.axis], Math.round(room - OTHER_SIDE_MIN))));
    element.setAttribute("aria-valuenow", String(Math.round(this.measure(this.parts.pane))));
  }

  private coordinate(event: PointerEvent): number {
    return this.axis === "width" ? event.clientX : event.clientY;
  }

  private start(event: PointerEvent): void {
    if (event.button !== 0 || this.drag) return;
    event.preventDefault();
    this.parts.element.setPointerCapture(event.pointerId);
    this.drag = { pointer: event.pointerId, from: this.coordinate(event), size: this.measure(this.parts.pane), room: this.room() };
    this.parts.element.classList.add("dragging");
    document.documentElement.classList.add("splitting");
  }

  private move(event: PointerEvent): void {
    const drag = this.drag;
    if (!drag || event.pointerId !== drag.pointer) return;
    this.set(clampPane(draggedSize(drag.size, drag.from, this.coordinate(event)), drag.room, this.axis));
  }

  private end(): void {
    if (!this.drag) return;
    this.drag = null;
    this.parts.element.classList.remove("dragging");
    document.documentElement.classList.remove("splitting");
    this.save();
  }

  private reset(): void {
    delete this.sizes[this.axis];
    this.parts.apply(null);
    this.describe();
    this.save();
  }

  private key(event: KeyboardEvent): void {
    const delta = keyDelta(event.key, this.axis);
    if (delta === null || event.altKey || event.ctrlKey || event.metaKey) return;
    event.preventDefault();
    this.set(clampPane(this.measure(this.parts.pane) + delta, this.room(), this.axis));
    this.save();
  }
}
