// Transient notices: one at a time, each for 6 seconds (paused while the
// pointer rests on it), with at most one action.

const TOAST_MS = 6_000;

export interface ToastAction {
  label: string;
  run(): void;
}

export interface ToastHandle {
  dismiss(): void;
}

let current: { element: HTMLElement; timer: number | null } | null = null;

function remove(): void {
  if (!current) return;
  if (current.timer !== null) clearTimeout(current.timer);
  current.element.remove();
  current = null;
}

export function showToast(message: string, action?: ToastAction): ToastHandle {
  remove();
  const element = document.createElement("div");
  element.className = "toast";
  element.setAttribute("role", "status");
  const text = document.createElement("span");
  text.textContent = message;
  element.append(text);
  if (action) {
    const button = document.createElement("button");
    button.type = "button";
    button.textContent = action.label;
    button.addEventListener("click", () => {
      remove();
      action.run();
    });
    element.append(button);
  }
  const entry = { element, timer: null as number | null };
  const start = () => {
    entry.timer = window.setTimeout(() => {
      if (current === entry) remove();
    }, TOAST_MS);
  };
  element.addEventListener("pointerenter", () => {
    if (entry.timer !== null) clearTimeout(entry.timer);
    entry.timer = null;
  });
  element.addEventListener("pointerleave", start);
  document.body.append(element);
  current = entry;
  start();
  return {
    dismiss: () => {
      if (current === entry) remove();
    },
  };
}
