// The zoom buttons shared by the tab's diagram and the larger one in the
// dialog: smaller, the zoom (a click goes back to 100 %) and larger. Linux
// has no Cmd key, so the tooltips name Ctrl alone.
import { zoomText } from "./diagram-model";
import type { DiagramView } from "./diagram-view";

export function button(id: string, text: string, title: string, className = "explain-tool"): HTMLButtonElement {
  const element = document.createElement("button");
  element.type = "button";
  element.id = id;
  element.className = className;
  element.textContent = text;
  element.title = title;
  return element;
}

/** The three zoom buttons for `view`, their ids prefixed with `prefix`; they follow the view's zoom. */
export function zoomButtons(prefix: string, view: DiagramView): { buttons: HTMLButtonElement[]; stop: () => void } {
  const out = button(`${prefix}-zoom-out`, "−", "Smaller (Ctrl and the wheel too)");
  const reset = button(`${prefix}-zoom`, zoomText(view.zoom()), "Back to 100%");
  const into = button(`${prefix}-zoom-in`, "+", "Larger (Ctrl and the wheel too)");
  out.setAttribute("aria-label", "Smaller");
  into.setAttribute("aria-label", "Larger");
  out.addEventListener("click", () => view.step(-1));
  into.addEventListener("click", () => view.step(1));
  reset.addEventListener("click", () => view.setZoom(1));
  const show = (zoom: number) => {
    reset.textContent = zoomText(zoom);
    out.disabled = zoom <= 0.5;
    into.disabled = zoom >= 3;
  };
  show(view.zoom());
  return { buttons: [out, reset, into], stop: view.onZoom(show) };
}
