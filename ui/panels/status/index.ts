// The status line: the latest run's count and time, or the engine loading.
import { statusText } from "../../model/derive";
import type { Panel } from "../panel";

export const statusPanel: Panel<string> = {
  name: "status",
  select: (state) => statusText(state.run),
  mount(host) {
    return {
      update(text) {
        host.textContent = text;
      },
    };
  },
};
