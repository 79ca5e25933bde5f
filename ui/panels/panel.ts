// What every panel is: a view of one slice of the state, drawn into its own
// element. A panel never writes another's DOM; what it asks of the rest of
// the page goes through actions and commands in its context.
//
// Each panel stands behind an error boundary: one that throws shows its error
// in place and stops updating, and the rest of the page goes on.
import type { Catalogue } from "../catalogue";
import type { Commands } from "../commands/commands";
import type { Core } from "../core/core";
import type { Action } from "../model/actions";
import type { Derivations } from "../model/derive";
import type { Editors } from "../editors/editors";
import type { SessionState } from "../model/state";
import type { Equality, Store } from "../model/store";
import type { WorkerClient, WorkerClientEvents } from "../run/worker-client";

/** What a panel may use besides its slice. */
export interface PanelContext {
  store: Store<SessionState, Action>;
  dispatch(action: Action): void;
  catalogue: Catalogue;
  derive: Derivations;
  commands: Commands;
  editors: Editors;
  /** The analysis core, for what a panel asks of it beyond the shared derivations. */
  core: Core;
  /** The web view's own regex engine ("V8", "JavaScriptCore"), when known. */
  webEngine: string | null;
  /** Inside the desktop window, not a browser. */
  inApp: boolean;
  /** A worker client of a panel's own, for its side runs. */
  makeClient(events: WorkerClientEvents): WorkerClient;
}

export interface PanelView<Slice> {
  /** Draws `slice`; `previous` is null on the first call. */
  update(slice: Slice, previous: Slice | null): void;
  destroy?(): void;
}

export interface Panel<Slice> {
  /** A name for messages and the element's `data-panel`. */
  name: string;
  /** The part of the state this panel draws; it is redrawn when this changes. */
  select(state: SessionState, context: PanelContext): Slice;
  /** How slices compare; shallow by default. */
  equal?: Equality<Slice>;
  /** Builds the view inside `host`, from the elements the page skeleton gives it. */
  mount(host: HTMLElement, context: PanelContext): PanelView<Slice>;
}

export interface MountedPanel {
  destroy(): void;
}

function showFailure(host: HTMLElement, name: string, error: unknown): void {
  console.error(`The ${name} panel failed:`, error);
  const message = document.createElement("div");
  message.className = "panel-error";
  message.setAttribute("role", "alert");
  message.textContent = `This part of the page stopped working: ${error instanceof Error ? error.message : String(error)}`;
  // Appended, not replacing: a panel's element may also hold an editor, which must go on working.
  host.querySelector(":scope > .panel-error")?.remove();
  host.append(message);
}

/** Mounts `panel` in `host` behind its error boundary and keeps it drawn from the store. */
export function mountPanel<Slice>(panel: Panel<Slice>, host: HTMLElement, context: PanelContext): MountedPanel {
  host.dataset.panel = panel.name;
  let view: PanelView<Slice> | null = null;
  let stop: () => void = () => {};
  const fail = (error: unknown) => {
    stop();
    try {
      view?.destroy?.();
    } catch {
      // Already failing; the first error is the one shown.
    }
    view = null;
    showFailure(host, panel.name, error);
  };
  try {
    view = panel.mount(host, context);
    const first = panel.select(context.store.state, context);
    view.update(first, null);
    stop = context.store.subscribe(
      (state) => panel.select(state, context),
      (slice, previous) => {
        try {
          view?.update(slice, previous ?? null);
        } catch (error) {
          fail(error);
        }
      },
      panel.equal ? { equal: panel.equal } : {},
    );
  } catch (error) {
    fail(error);
  }
  return {
    destroy() {
      stop();
      view?.destroy?.();
      view = null;
    },
  };
}
