// The document's name in the top bar and the window's title: the project's
// name, marked when edited, or Quilvex without a project.
import { titles } from "../../model/project";
import { invoke } from "../../shell/bridge";
import type { Panel } from "../panel";

interface TitleSlice {
  document: string;
  element: string | null;
}

export const titlePanel: Panel<TitleSlice> = {
  name: "title",
  select: (state, { derive }) => titles(state, derive.effectiveFlags(state.flavor, state.selected)),
  mount(host, { inApp }) {
    return {
      update(slice, previous) {
        host.hidden = slice.element === null;
        host.textContent = slice.element ?? "";
        document.title = slice.document;
        if (inApp && previous?.document !== slice.document) {
          invoke("set_title", { title: slice.document }).catch((error: unknown) => console.warn(error));
        }
      },
    };
  },
};
