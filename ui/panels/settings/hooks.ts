// What the rest of the page tells the settings dialog (whether updates are
// offered, which GNU Emacs is installed) and asks of it (to open). Either may
// come before the dialog is mounted: the rows are remembered, an early open
// request is not.
import type { RowEnvironment } from "./model";

type Listener = (environment: RowEnvironment) => void;

let environment: RowEnvironment = { updatesOffered: false, emacsVersion: null };
const listeners = new Set<Listener>();
let opener: (() => void) | null = null;

function change(next: RowEnvironment): void {
  if (next.updatesOffered === environment.updatesOffered && next.emacsVersion === environment.emacsVersion) return;
  environment = next;
  for (const listener of [...listeners]) listener(environment);
}

/** Shows the Updates row when updates are offered, and hides it otherwise. */
export function showUpdatesRow(shown: boolean): void {
  change({ ...environment, updatesOffered: shown });
}

/** Shows the Emacs row naming the installed GNU Emacs's version; null hides it. */
export function showEmacsRow(version: string | null): void {
  change({ ...environment, emacsVersion: version });
}

/** Opens the settings dialog (the menu item "Settings…", Ctrl+Comma). Does nothing before the page is set up. */
export function openSettings(): void {
  opener?.();
}

/** Calls `listener` now and after every change of what decides the rows; returns what stops it. */
export function onRowEnvironment(listener: Listener): () => void {
  listeners.add(listener);
  listener(environment);
  return () => listeners.delete(listener);
}

/** Makes `open` what `openSettings` runs; returns what takes it back. */
export function setOpener(open: () => void): () => void {
  opener = open;
  return () => {
    if (opener === open) opener = null;
  };
}
