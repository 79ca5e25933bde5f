// Keeps the tab strip on one line: when it doesn't fit, it gets compact,
// then tabs and buttons give way in the order the model gives, until it
// fits. Any change of the strip's size or of what is in it measures again.
import type { SideTab } from "../../model/state";
import { fitStrip, OVERFLOW_SLACK, type OverflowStep, overflowSteps, type StripButton } from "./model";

export interface StripParts {
  strip: HTMLElement;
  tablist: HTMLElement;
  tabs: ReadonlyMap<SideTab, HTMLElement>;
  more: HTMLElement;
  buttons: Readonly<Record<StripButton, HTMLElement>>;
}

export interface StripShape {
  visible: readonly SideTab[];
  selected: SideTab;
  positionShown: boolean;
  /** Folded beside the text, the strip runs down the side. */
  vertical: boolean;
}

export class StripOverflow {
  private shape: StripShape | null = null;
  private readonly observer: ResizeObserver;
  /** What gave way in the last fit. */
  private hidden = new Set<string>();

  constructor(private readonly parts: StripParts) {
    this.observer = new ResizeObserver(() => this.fit());
    this.observer.observe(parts.strip);
    for (const tab of parts.tabs.values()) this.observer.observe(tab);
  }

  update(shape: StripShape): void {
    this.shape = shape;
    this.fit();
  }

  /** Whether an item is hidden for want of room (not for another reason). */
  overflowed(item: SideTab | StripButton): boolean {
    return this.hidden.has(item);
  }

  destroy(): void {
    this.observer.disconnect();
  }

  private element(item: SideTab | StripButton): HTMLElement | undefined {
    return item === "position" || item === "toggle" ? this.parts.buttons[item] : this.parts.tabs.get(item);
  }

  private apply(steps: readonly OverflowStep[], count: number): void {
    const { strip } = this.parts;
    strip.classList.toggle("compact", count > 0);
    steps.forEach((step, index) => {
      if (step.kind === "hide") this.element(step.item)?.classList.toggle("overflowed", index < count);
    });
  }

  private fits(vertical: boolean): boolean {
    const { strip, tablist, more, buttons } = this.parts;
    const style = getComputedStyle(strip);
    const px = (value: string) => Number.parseFloat(value) || 0;
    const available = vertical
      ? strip.clientHeight - px(style.paddingTop) - px(style.paddingBottom)
      : strip.clientWidth - px(style.paddingLeft) - px(style.paddingRight);
    const shown = [more, buttons.position, buttons.toggle].filter((element) => element.getClientRects().length > 0);
    const along = (element: HTMLElement) => {
      const box = element.getBoundingClientRect();
      return vertical ? box.height : box.width;
    };
    // The tab list shrinks with its overflow hidden, so its scroll size is what its tabs need.
    const needed =
      (vertical ? tablist.scrollHeight : tablist.scrollWidth) +
      shown.reduce((sum, element) => sum + along(element), 0) +
      px(vertical ? style.rowGap : style.columnGap) * shown.length;
    return needed + OVERFLOW_SLACK <= available;
  }

  private fit(): void {
    const shape = this.shape;
    if (!shape || this.parts.strip.getClientRects().length === 0) return;
    const steps = overflowSteps(shape.visible, shape.selected, shape.positionShown);
    // Items from an earlier shape (a tab since hidden by the mode, the position button) start clear.
    for (const element of [...this.parts.tabs.values(), this.parts.buttons.position, this.parts.buttons.toggle]) {
      element.classList.remove("overflowed");
    }
    const count = fitStrip(
      steps,
      (n) => this.apply(steps, n),
      () => this.fits(shape.vertical),
    );
    this.hidden = new Set(steps.slice(0, count).flatMap((step) => (step.kind === "hide" ? [step.item] : [])));
  }
}
