// The page's own tooltip, shown in place of the system's for every element
// with a `title`. The system's tooltips ignore the keyboard, can't be styled
// and in the desktop window come from GTK with a delay of their own; ours
// appear on focus too and sit where the page says.
//
// The `title` stays on the element until the pointer reaches it, so the
// element keeps its accessible description (and, lacking any other, its
// name). While the pointer rests on it or our tooltip shows for it, the text
// waits in `data-tooltip`, which keeps the system's tooltip away; it goes
// back when both end.

/** The pointer rests this long before the tooltip shows. */
export const SHOW_DELAY_MS = 450;
/** Moving on to another element within this long after a tooltip hid shows the next at once. */
export const QUICK_SHOW_MS = 300;
/** Between the element and the tooltip. */
export const GAP = 7;
/** Kept between the tooltip and the window's edges. */
export const MARGIN = 8;
/** The arrow never comes closer than this to the tooltip's ends. */
export const ARROW_INSET = 10;

export interface Box {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

export interface TooltipPlacement {
  left: number;
  top: number;
  /** Above the element, for want of room below it. */
  above: boolean;
  /** The arrow's centre, from the tooltip's left edge. */
  arrow: number;
}

/**
 * Where a tooltip of `size` goes for an element at `target` in a window of
 * `view`: 7 px below the element, or above it when there is no room below,
 * 8 px inside the window, its arrow under the element's centre.
 */
export function placeTooltip(
  target: Box,
  size: { width: number; height: number },
  view: { width: number; height: number },
): TooltipPlacement {
  const below = target.bottom + GAP;
  const roomBelow = below + size.height <= view.height - MARGIN;
  const aboveTop = target.top - GAP - size.height;
  // Neither fits: the side with more room, then kept inside the window.
  const above = !roomBelow && (aboveTop >= MARGIN || target.top > view.height - target.bottom);
  const top = clamp(above ? aboveTop : below, MARGIN, view.height - MARGIN - size.height);
  const centre = (target.left + target.right) / 2;
  const left = clamp(centre - size.width / 2, MARGIN, view.width - MARGIN - size.width);
  const arrow = clamp(centre - left, ARROW_INSET, size.width - ARROW_INSET);
  return { left, top, above, arrow };
}

/** `value` within [low, high]; `low` wins when the range is empty. */
function clamp(value: number, low: number, high: number): number {
  return Math.max(low, Math.min(value, high));
}

/**
 * Whether an element has a name of its own: a label, or text with a letter
 * or digit in it (a glyph such as ⋯ or ⇥ names nothing).
 */
export function hasOwnName(text: string, ariaLabel: string | null, labelledBy: string | null): boolean {
  if ((ariaLabel ?? "").trim() !== "" || (labelledBy ?? "").trim() !== "") return true;
  return /[\p{L}\p{N}]/u.test(text);
}

/** Keys that leave a tooltip up: the ones that only modify, or move the focus (which hides it anyway). */
const KEEPING_KEYS = new Set(["Shift", "Tab"]);

/** Elements whose `title` the system shows where the page can't: inside an open drop-down list. */
const SYSTEM_ONLY = new Set(["OPTION", "OPTGROUP"]);

interface Claim {
  /** The aria-label we gave it while shown, so only ours is taken away. */
  addedLabel: string | null;
  describedBy: string | null;
}

/**
 * Starts the page's tooltips on `doc`; returns what stops them and gives
 * every element its `title` back.
 */
export function installTooltips(doc: Document = document): () => void {
  const view = doc.defaultView ?? window;
  const tip = doc.createElement("div");
  tip.className = "tooltip";
  tip.id = "tooltip";
  tip.setAttribute("role", "tooltip");
  tip.hidden = true;
  const text = doc.createElement("span");
  text.className = "tooltip-text";
  const arrow = doc.createElement("span");
  arrow.className = "tooltip-arrow";
  arrow.setAttribute("aria-hidden", "true");
  tip.append(text, arrow);
  doc.body.append(tip);

  const claims = new Map<Element, Claim>();
  let hovered: Element | null = null;
  let shownFor: Element | null = null;
  let timer: number | null = null;
  let hiddenAt = -Infinity;
  // After a click or a key, the element under the pointer shows nothing until the pointer leaves it.
  let quietUntilLeft: Element | null = null;

  const tooltipOf = (element: Element) => element.getAttribute("title") ?? element.getAttribute("data-tooltip") ?? "";

  const claim = (element: Element) => {
    if (!claims.has(element)) claims.set(element, { addedLabel: null, describedBy: null });
    const title = element.getAttribute("title");
    if (title !== null) {
      element.setAttribute("data-tooltip", title);
      element.removeAttribute("title");
    }
  };

  const release = (element: Element) => {
    if (element === hovered || element === shownFor) return;
    const held = claims.get(element);
    if (!held) return;
    claims.delete(element);
    const title = element.getAttribute("data-tooltip");
    if (title !== null && !element.hasAttribute("title")) element.setAttribute("title", title);
    element.removeAttribute("data-tooltip");
  };

  const stopTimer = () => {
    if (timer !== null) view.clearTimeout(timer);
    timer = null;
  };

  const place = (element: Element) => {
    const size = tip.getBoundingClientRect();
    const where = placeTooltip(
      element.getBoundingClientRect(),
      { width: size.width, height: size.height },
      { width: doc.documentElement.clientWidth, height: view.innerHeight },
    );
    tip.style.left = `${where.left}px`;
    tip.style.top = `${where.top}px`;
    tip.classList.toggle("above", where.above);
    arrow.style.left = `${where.arrow}px`;
  };

  const hide = () => {
    stopTimer();
    const element = shownFor;
    if (!element) return;
    shownFor = null;
    tip.hidden = true;
    hiddenAt = view.performance.now();
    const held = claims.get(element);
    if (held) {
      if (held.addedLabel !== null && element.getAttribute("aria-label") === held.addedLabel) {
        element.removeAttribute("aria-label");
      }
      if (held.describedBy === null) element.removeAttribute("aria-describedby");
      else element.setAttribute("aria-describedby", held.describedBy);
      held.addedLabel = null;
      held.describedBy = null;
    }
    release(element);
  };

  const show = (element: Element) => {
    stopTimer();
    if (shownFor !== element) hide();
    claim(element);
    const content = tooltipOf(element);
    if (content === "" || !element.isConnected) {
      release(element);
      return;
    }
    const held = claims.get(element)!;
    if (shownFor !== element) {
      held.describedBy = element.getAttribute("aria-describedby");
      element.setAttribute("aria-describedby", held.describedBy ? `${held.describedBy} ${tip.id}` : tip.id);
      const named = hasOwnName(
        element.textContent ?? "",
        element.getAttribute("aria-label"),
        element.getAttribute("aria-labelledby"),
      );
      if (!named) held.addedLabel = "";
    }
    shownFor = element;
    // A name we gave follows the text; one the element had stays.
    if (held.addedLabel !== null) {
      held.addedLabel = content;
      element.setAttribute("aria-label", content);
    }
    text.textContent = content;
    tip.hidden = false;
    place(element);
  };

  const withTooltip = (target: EventTarget | null): Element | null => {
    if (!(target instanceof Element)) return null;
    const found = target.closest("[title], [data-tooltip]");
    return found && !SYSTEM_ONLY.has(found.tagName) && !found.closest("select option, select optgroup") ? found : null;
  };

  const onPointerOver = (event: PointerEvent) => {
    if (event.pointerType === "touch") return;
    const element = withTooltip(event.target);
    if (element === hovered) return;
    const previous = hovered;
    hovered = element;
    if (previous) release(previous);
    if (!element) return;
    claim(element);
    if (shownFor && shownFor !== element) hide();
    if (element === quietUntilLeft) return;
    if (view.performance.now() - hiddenAt < QUICK_SHOW_MS) show(element);
    else schedule(element);
  };

  const schedule = (element: Element) => {
    stopTimer();
    timer = view.setTimeout(() => {
      timer = null;
      if (hovered === element) show(element);
    }, SHOW_DELAY_MS);
  };

  const onPointerMove = (event: PointerEvent) => {
    // The pointer rests before the tooltip shows: moving starts the wait again.
    if (event.pointerType !== "touch" && timer !== null && hovered && shownFor !== hovered) schedule(hovered);
  };

  const onPointerOut = (event: PointerEvent) => {
    const element = hovered;
    if (!element) return;
    const into = event.relatedTarget;
    if (into instanceof Node && element.contains(into)) return;
    hovered = null;
    if (quietUntilLeft === element) quietUntilLeft = null;
    if (shownFor === element && doc.activeElement !== element) hide();
    else stopTimer();
    release(element);
  };

  const onPointerDown = () => {
    quietUntilLeft = hovered;
    hide();
  };

  const onKeyDown = (event: KeyboardEvent) => {
    if (KEEPING_KEYS.has(event.key)) return;
    quietUntilLeft = hovered;
    hide();
  };

  const onFocusIn = (event: FocusEvent) => {
    const element = event.target;
    if (!(element instanceof Element) || withTooltip(element) !== element) return;
    if (element.matches(":focus-visible")) show(element);
  };

  const onFocusOut = (event: FocusEvent) => {
    if (event.target === shownFor && shownFor !== hovered) hide();
  };

  const onScroll = () => hide();
  const onBlur = () => hide();

  // Code that sets a new `title` on an element we hold: the text moves along, and a shown tooltip follows it.
  const observer = new MutationObserver((records) => {
    for (const record of records) {
      const element = record.target as Element;
      if (!claims.has(element) || !element.hasAttribute("title")) continue;
      claim(element);
      if (element === shownFor) {
        if (tooltipOf(element) === "") hide();
        else show(element);
      }
    }
  });
  observer.observe(doc.documentElement, { subtree: true, attributes: true, attributeFilter: ["title"] });

  const options = { capture: true };
  doc.addEventListener("pointerover", onPointerOver, options);
  doc.addEventListener("pointermove", onPointerMove, options);
  doc.addEventListener("pointerout", onPointerOut, options);
  doc.addEventListener("pointerdown", onPointerDown, options);
  doc.addEventListener("keydown", onKeyDown, options);
  doc.addEventListener("focusin", onFocusIn, options);
  doc.addEventListener("focusout", onFocusOut, options);
  doc.addEventListener("scroll", onScroll, options);
  view.addEventListener("blur", onBlur);

  return () => {
    observer.disconnect();
    doc.removeEventListener("pointerover", onPointerOver, options);
    doc.removeEventListener("pointermove", onPointerMove, options);
    doc.removeEventListener("pointerout", onPointerOut, options);
    doc.removeEventListener("pointerdown", onPointerDown, options);
    doc.removeEventListener("keydown", onKeyDown, options);
    doc.removeEventListener("focusin", onFocusIn, options);
    doc.removeEventListener("focusout", onFocusOut, options);
    doc.removeEventListener("scroll", onScroll, options);
    view.removeEventListener("blur", onBlur);
    hovered = null;
    hide();
    for (const element of [...claims.keys()]) release(element);
    tip.remove();
  };
}
