// The settings and the theme as subscribers: every change is stored, the
// text size scales the editors and the theme marks the root element. What
// was stored at start is applied at once but not written back.
import type { Action } from "../../model/actions";
import { writeKey } from "../../model/persist";
import { EDITOR_SCALE, SETTINGS_KEY, THEME_KEY } from "../../model/settings";
import type { SessionState } from "../../model/state";
import type { Store } from "../../model/store";
import { themeAttribute } from "../theme/model";

/** The parts of the root element the settings touch. */
export interface RootElement {
  setAttribute(name: string, value: string): void;
  removeAttribute(name: string): void;
  style: { setProperty(name: string, value: string): void };
}

/** Keeps storage and the root element in step with the settings and the theme; returns what stops it. */
export function applySettings(store: Store<SessionState, Action>, storage: Storage | null, root: RootElement): () => void {
  const stops = [
    store.subscribe(
      (state) => state.settings,
      (settings) => writeKey(storage, SETTINGS_KEY, JSON.stringify(settings)),
      { equal: Object.is },
    ),
    store.subscribe(
      (state) => state.settings.textSize,
      (size) => root.style.setProperty("--editor-scale", String(EDITOR_SCALE[size])),
      { immediately: true },
    ),
    store.subscribe(
      (state) => state.theme,
      (theme, previous) => {
        const attribute = themeAttribute(theme);
        if (attribute === null) root.removeAttribute("data-theme");
        else root.setAttribute("data-theme", attribute);
        if (previous !== undefined) writeKey(storage, THEME_KEY, attribute);
      },
      { immediately: true },
    ),
  ];
  return () => stops.forEach((stop) => stop());
}
