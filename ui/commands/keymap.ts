// The page's keyboard map: the keys that act anywhere in the window. Ctrl
// and Meta count alike; a key with Alt held is taken only where the map names
// Alt. Keys inside the editors (undo, the pattern's own keys) are the editors'.

/** What a key can do, by name; an absent action leaves the key alone. */
export interface KeyActions {
  startOver?(): void;
  undo?(): void;
  redo?(): void;
  nextMatch?(): void;
  previousMatch?(): void;
  toggleSide?(): void;
  save?(): void;
  saveAs?(): void;
  openTextFile?(): void;
  openFolder?(): void;
  openProject?(): void;
  settings?(): void;
}

/** The parts of a key event the map reads. */
export interface KeyPress {
  key: string;
  code: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
  /** The key was pressed inside a text field, a list or an editor. */
  inField: boolean;
  /** The text is being searched as a folder (Files mode). */
  filesMode: boolean;
}

/** The action a key press names, or null when the map has none for it. */
export function actionFor(press: KeyPress): keyof KeyActions | null {
  const ctrl = press.ctrlKey || press.metaKey;
  const key = press.key.length === 1 ? press.key.toLowerCase() : press.key;
  if (press.altKey) {
    // Alt+Ctrl+O opens a project; the O key counts by its position too, for layouts where Alt changes it.
    if (ctrl && !press.shiftKey && (key === "o" || press.code === "KeyO")) return "openProject";
    return null;
  }
  if (key === "F3") return press.shiftKey ? "previousMatch" : "nextMatch";
  if (!ctrl) return null;
  switch (key) {
    case "n":
      return press.shiftKey ? null : "startOver";
    case "z":
      // In an editor or field the key is its own undo.
      if (press.inField) return null;
      return press.shiftKey ? "redo" : "undo";
    case "g":
      return press.shiftKey ? "previousMatch" : "nextMatch";
    case "\\":
      return "toggleSide";
    case "s":
      return press.shiftKey ? "saveAs" : "save";
    case "o":
      return press.shiftKey || press.filesMode ? "openFolder" : "openTextFile";
    case ",":
      return "settings";
    default:
      return null;
  }
}

/** True when the event's target takes keys of its own (a text field, a list or an editor). */
export function isField(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  return (
    target.isContentEditable ||
    target instanceof HTMLInputElement ||
    target instanceof HTMLTextAreaElement ||
    target instanceof HTMLSelectElement ||
    target.closest(".cm-editor, [role='listbox'], [role='list']") !== null
  );
}

function modalOpen(): boolean {
  return document.querySelector("[aria-modal='true'], dialog[open].modal-open") !== null || openModalDialog();
}

function openModalDialog(): boolean {
  try {
    return document.querySelector("dialog:modal") !== null;
  } catch {
    return false;
  }
}

/** Listens for the map's keys on `target`; returns the function that stops. */
export function installKeymap(target: Window, actions: KeyActions, filesMode: () => boolean): () => void {
  const onKey = (event: KeyboardEvent) => {
    // A modal dialog keeps the keys for itself until it closes.
    if (event.defaultPrevented || modalOpen()) return;
    const name = actionFor({
      key: event.key,
      code: event.code,
      ctrlKey: event.ctrlKey,
      metaKey: event.metaKey,
      shiftKey: event.shiftKey,
      altKey: event.altKey,
      inField: isField(event.target),
      filesMode: filesMode(),
    });
    const action = name ? actions[name] : undefined;
    if (!action) return;
    event.preventDefault();
    action();
  };
  target.addEventListener("keydown", onKey);
  return () => target.removeEventListener("keydown", onKey);
}
