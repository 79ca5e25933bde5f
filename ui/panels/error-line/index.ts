// The error line under the pattern, and the engine warning beside it. While
// the user types, an engine error waits; the results then stand greyed (the
// left column's `stale` class).
import { errorLine } from "../../model/derive";
import { showToast } from "../../shell/toast";
import type { Panel } from "../panel";

interface ErrorSlice {
  message: string | null;
  stale: boolean;
  warning: boolean;
}

export const errorLinePanel: Panel<ErrorSlice> = {
  name: "error-line",
  select: (state) => {
    const line = errorLine(state);
    const { shown } = state.run;
    return {
      message: line.message,
      stale: line.stale,
      warning: shown.kind === "answer" && shown.result.mayHaveGivenUp === true,
    };
  },
  mount(host) {
    const error = host.querySelector<HTMLElement>("#error");
    const warning = host.querySelector<HTMLElement>("#engine-warning");
    const why = host.querySelector<HTMLButtonElement>("#engine-warning-why");
    const left = document.getElementById("left");
    if (!error || !warning || !why || !left) throw new Error("The error line is missing a part.");
    error.addEventListener("click", (event) => {
      if ((event.target as HTMLElement).closest("button")) return;
      error.classList.toggle("open");
    });
    why.addEventListener("click", () =>
      showToast(
        "JavaScriptCore abandons a search after heavy backtracking and reports no match instead of an error. Make the pattern backtrack less, or check it in another flavor.",
      ),
    );
    return {
      update(slice) {
        error.hidden = slice.message === null;
        error.textContent = slice.message ?? "";
        if (slice.message === null) error.classList.remove("open");
        left.classList.toggle("stale", slice.stale);
        warning.hidden = !slice.warning;
      },
    };
  },
};
