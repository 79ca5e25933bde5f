// A list that builds only the rows on screen (and a few around them). Every
// row's height is known before it is drawn, so the list's full height is kept
// as padding above and below the rows that exist, and the scroll bar behaves
// as if all were there. Rows are reached by the keyboard one at a time: the
// active row is in the tab order, the arrows and Home, End, Page Up and Page
// Down move it, and Enter or Space activates it.
//
// Showing new rows reads no layout: the scroller's height and position come
// from its resize observer and scroll events, so an update never forces the
// page to be laid out in the middle of a change.

/** The rows a list shows. */
export interface RowSource {
  count: number;
  /** A row's height in pixels; the row element is given exactly this height. */
  height(index: number): number;
  render(index: number): HTMLElement;
  /** Whether the keyboard and the mouse can act on a row (a gap row can't). */
  actionable(index: number): boolean;
}

/** Rows built beyond each edge of the visible part, so a short scroll shows no blank. */
const OVERSCAN = 8;
/** The height assumed until the scroller has been measured. */
const UNMEASURED_HEIGHT = 800;

export class VirtualList {
  private list: HTMLElement | null = null;
  private source: RowSource | null = null;
  /** Above the rows inside the scroller (a table's head). */
  private offsetTop = 0;
  /** offsets[i] is the top of row i; offsets[count] the whole height. */
  private offsets = new Float64Array(1);
  private readonly rows = new Map<number, HTMLElement>();
  private first = 0;
  private last = -1;
  private active = 0;
  private scrollTop = 0;
  private viewport = UNMEASURED_HEIGHT;
  private readonly resize: ResizeObserver;

  constructor(
    private readonly scroller: HTMLElement,
    private readonly activate: (index: number) => void,
  ) {
    scroller.addEventListener("scroll", this.onScroll, { passive: true });
    scroller.addEventListener("click", this.onClick);
    scroller.addEventListener("keydown", this.onKey);
    this.resize = new ResizeObserver((entries) => {
      const height = entries.at(-1)?.contentRect.height ?? 0;
      // Hidden, the scroller has no height; the last known one serves until it shows again.
      if (height > 0) this.viewport = height;
      this.draw();
    });
    this.resize.observe(scroller);
  }

  /**
   * Shows `source` in `list`, which sits `offsetTop` pixels down the scroller;
   * with `keepScroll` (the same kind of rows came back) where the user was stays.
   */
  show(list: HTMLElement, offsetTop: number, source: RowSource, keepScroll: boolean): void {
    this.list = list;
    this.offsetTop = offsetTop;
    this.source = source;
    const offsets = new Float64Array(source.count + 1);
    for (let i = 0; i < source.count; i++) offsets[i + 1] = offsets[i] + source.height(i);
    this.offsets = offsets;
    this.rows.clear();
    this.first = 0;
    this.last = -1;
    if (!keepScroll) {
      this.scroller.scrollTop = 0;
      this.scrollTop = 0;
    }
    this.active = this.nearestActionable(keepScroll ? Math.min(this.active, source.count - 1) : 0, 1);
    this.draw();
  }

  /** Builds the rows that are now in view and drops the others. */
  draw(): void {
    const { source, list } = this;
    if (!source || !list) return;
    const count = source.count;
    if (count === 0) {
      list.style.paddingTop = list.style.paddingBottom = "0px";
      return;
    }
    const top = this.scrollTop - this.offsetTop;
    const first = Math.max(0, this.rowAt(top) - OVERSCAN);
    const last = Math.min(count - 1, this.rowAt(top + this.viewport) + OVERSCAN);
    if (first === this.first && last === this.last) return;

    // Rows that stay are kept as they are, so a focused row keeps its focus.
    const overlapping = this.last >= this.first && first <= this.last && last >= this.first;
    for (const [index, element] of this.rows) {
      if (overlapping && index >= first && index <= last) continue;
      element.remove();
      this.rows.delete(index);
    }
    const fresh = (from: number, to: number) => {
      const fragment = document.createDocumentFragment();
      for (let i = from; i <= to; i++) fragment.append(this.row(i));
      return fragment;
    };
    if (overlapping) {
      list.prepend(fresh(first, this.first - 1));
      list.append(fresh(this.last + 1, last));
    } else {
      list.append(fresh(first, last));
    }
    this.first = first;
    this.last = last;
    list.style.paddingTop = `${this.offsets[first]}px`;
    list.style.paddingBottom = `${this.offsets[count] - this.offsets[last + 1]}px`;
  }

  destroy(): void {
    this.scroller.removeEventListener("scroll", this.onScroll);
    this.scroller.removeEventListener("click", this.onClick);
    this.scroller.removeEventListener("keydown", this.onKey);
    this.resize.disconnect();
  }

  /** The row that holds the point `y` pixels below the list's top. */
  private rowAt(y: number): number {
    let low = 0;
    let high = (this.source?.count ?? 1) - 1;
    while (low < high) {
      const middle = (low + high + 1) >> 1;
      if (this.offsets[middle] <= y) low = middle;
      else high = middle - 1;
    }
    return low;
  }

  private row(index: number): HTMLElement {
    let element = this.rows.get(index);
    if (!element) {
      element = this.source!.render(index);
      element.dataset.row = String(index);
      element.style.height = `${this.offsets[index + 1] - this.offsets[index]}px`;
      if (this.source!.actionable(index)) element.tabIndex = index === this.active ? 0 : -1;
      this.rows.set(index, element);
    }
    return element;
  }

  private nearestActionable(from: number, step: 1 | -1): number {
    const source = this.source;
    if (!source || source.count === 0) return 0;
    for (let i = Math.max(0, Math.min(from, source.count - 1)); i >= 0 && i < source.count; i += step) {
      if (source.actionable(i)) return i;
    }
    return step > 0 ? this.nearestActionable(from - 1, -1) : 0;
  }

  private moveTo(index: number): void {
    this.rows.get(this.active)?.setAttribute("tabindex", "-1");
    this.active = index;
    const top = this.offsets[index] + this.offsetTop;
    const bottom = this.offsets[index + 1] + this.offsetTop;
    if (top - this.offsetTop < this.scrollTop) this.scrollTo(top - this.offsetTop);
    else if (bottom > this.scrollTop + this.viewport) this.scrollTo(bottom - this.viewport);
    this.draw();
    const element = this.row(index);
    element.tabIndex = 0;
    element.focus({ preventScroll: true });
  }

  private scrollTo(top: number): void {
    this.scroller.scrollTop = top;
    this.scrollTop = Math.max(0, top);
  }

  private readonly onScroll = () => {
    this.scrollTop = this.scroller.scrollTop;
    this.draw();
  };

  private readonly onClick = (event: MouseEvent) => {
    const element = (event.target as Element).closest<HTMLElement>("[data-row]");
    if (!element || !this.list?.contains(element)) return;
    const index = Number(element.dataset.row);
    if (!this.source?.actionable(index)) return;
    this.rows.get(this.active)?.setAttribute("tabindex", "-1");
    this.active = index;
    element.tabIndex = 0;
    this.activate(index);
  };

  private readonly onKey = (event: KeyboardEvent) => {
    const source = this.source;
    if (!source || source.count === 0 || event.altKey || event.ctrlKey || event.metaKey) return;
    if (!(event.target instanceof HTMLElement) || event.target.dataset.row === undefined) return;
    const page = Math.max(1, Math.floor(this.viewport / (this.offsets[1] - this.offsets[0] || 1)));
    let target: number;
    switch (event.key) {
      case "ArrowDown":
        target = this.nearestActionable(this.active + 1, 1);
        break;
      case "ArrowUp":
        target = this.nearestActionable(this.active - 1, -1);
        break;
      case "PageDown":
        target = this.nearestActionable(this.active + page, 1);
        break;
      case "PageUp":
        target = this.nearestActionable(this.active - page, -1);
        break;
      case "Home":
        target = this.nearestActionable(0, 1);
        break;
      case "End":
        target = this.nearestActionable(source.count - 1, -1);
        break;
      case "Enter":
      case " ":
        event.preventDefault();
        if (source.actionable(this.active)) this.activate(this.active);
        return;
      default:
        return;
    }
    event.preventDefault();
    this.moveTo(target);
  };
}
