// The strip's menu behind `side-more`: every visible tab, then the panel's
// position and fold buttons, so that what gave way for want of room stays
// reachable. Built afresh each time it opens.
import { menuLeft } from "./model";

export type MenuEntry =
  | { kind: "radio"; label: string; checked: boolean; run(): void }
  | { kind: "item"; label: string; shortcut?: { shown: string; aria: string }; run(): void }
  | { kind: "separator" };

export class MoreMenu {
  private readonly menu: HTMLElement;
  private readonly stops: (() => void)[] = [];

  constructor(
    private readonly button: HTMLButtonElement,
    host: HTMLElement,
    private readonly entries: () => readonly MenuEntry[],
  ) {
    this.menu = document.createElement("div");
    this.menu.id = "side-menu";
    this.menu.className = "side-menu";
    this.menu.setAttribute("role", "menu");
    this.menu.setAttribute("aria-label", "Side panel");
    this.menu.hidden = true;
    host.append(this.menu);
    button.setAttribute("aria-controls", this.menu.id);
    this.on(button, "click", () => (this.menu.hidden ? this.open() : this.close(false)));
    this.on(this.menu, "keydown", (event) => this.key(event as KeyboardEvent));
    this.on(document, "pointerdown", (event) => {
      const target = event.target as Node | null;
      if (!this.menu.hidden && target && !this.menu.contains(target) && !button.contains(target)) this.close(false);
    });
    this.on(this.menu, "focusout", (event) => {
      const into = (event as FocusEvent).relatedTarget as Node | null;
      if (into && !this.menu.contains(into)) this.close(false);
    });
    this.on(window, "resize", () => this.close(false));
  }

  get isOpen(): boolean {
    return !this.menu.hidden;
  }

  open(): void {
    this.menu.replaceChildren(...this.entries().map((entry) => this.draw(entry)));
    this.menu.hidden = false;
    this.button.setAttribute("aria-expanded", "true");
    this.place();
    const items = this.items();
    (items.find((item) => item.getAttribute("aria-checked") === "true") ?? items[0])?.focus();
  }

  /** Closes the menu; with `refocus`, the focus goes back to its button. */
  close(refocus: boolean): void {
    if (this.menu.hidden) return;
    this.menu.hidden = true;
    this.button.setAttribute("aria-expanded", "false");
    if (refocus) this.button.focus();
  }

  destroy(): void {
    this.stops.forEach((stop) => stop());
    this.menu.remove();
  }

  private on(target: EventTarget, type: string, handler: (event: Event) => void): void {
    target.addEventListener(type, handler);
    this.stops.push(() => target.removeEventListener(type, handler));
  }

  private draw(entry: MenuEntry): HTMLElement {
    if (entry.kind === "separator") {
      const line = document.createElement("div");
      line.setAttribute("role", "separator");
      return line;
    }
    const item = document.createElement("button");
    item.type = "button";
    item.tabIndex = -1;
    const label = document.createElement("span");
    label.className = "side-menu-label";
    label.textContent = entry.label;
    item.append(label);
    item.setAttribute("role", entry.kind === "radio" ? "menuitemradio" : "menuitem");
    if (entry.kind === "radio") item.setAttribute("aria-checked", String(entry.checked));
    if (entry.kind === "item" && entry.shortcut) {
      // Said through aria-keyshortcuts, not read out as part of the name.
      const keys = document.createElement("span");
      keys.className = "side-menu-keys";
      keys.setAttribute("aria-hidden", "true");
      keys.textContent = entry.shortcut.shown;
      item.append(keys);
      item.setAttribute("aria-keyshortcuts", entry.shortcut.aria);
    }
    item.addEventListener("click", () => {
      this.close(true);
      entry.run();
    });
    return item;
  }

  private items(): HTMLElement[] {
    return [...this.menu.querySelectorAll<HTMLElement>("[role^='menuitem']")];
  }

  private place(): void {
    const anchor = this.button.getBoundingClientRect();
    const height = this.menu.getBoundingClientRect().height;
    // Under the button; above it when the strip lies along the window's bottom.
    const below = anchor.bottom + 4;
    const top = below + height > window.innerHeight - 8 ? Math.max(8, anchor.top - 4 - height) : below;
    this.menu.style.left = `${menuLeft(anchor.left, document.documentElement.clientWidth)}px`;
    this.menu.style.top = `${top}px`;
  }

  private key(event: KeyboardEvent): void {
    const items = this.items();
    const at = items.indexOf(document.activeElement as HTMLElement);
    let next: number | null = null;
    switch (event.key) {
      case "ArrowDown":
        next = (at + 1) % items.length;
        break;
      case "ArrowUp":
        next = at < 0 ? items.length - 1 : (at - 1 + items.length) % items.length;
        break;
      case "Home":
        next = 0;
        break;
      case "End":
        next = items.length - 1;
        break;
      case "Escape":
        event.preventDefault();
        event.stopPropagation();
        this.close(true);
        return;
      case "Tab":
        this.close(false);
        return;
      default:
        return;
    }
    event.preventDefault();
    items[next]?.focus();
  }
}
