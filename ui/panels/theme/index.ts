// The theme button in the top bar (browser only; the desktop window follows
// its own menus): each click moves system → light → dark and back.
import type { Theme } from "../../model/settings";
import type { Panel } from "../panel";
import { nextTheme, themeLabel, themeTooltip } from "./model";

export const themeButtonPanel: Panel<Theme> = {
  name: "theme",
  select: (state) => state.theme,
  mount(host, { store, dispatch }) {
    const click = () => dispatch({ type: "themeSet", theme: nextTheme(store.state.theme) });
    host.addEventListener("click", click);
    return {
      update(theme) {
        host.setAttribute("aria-label", themeLabel(theme));
        host.title = themeTooltip(theme);
      },
      destroy() {
        host.removeEventListener("click", click);
      },
    };
  },
};
