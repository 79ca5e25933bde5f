// The error line under the pattern, the backtracking hint that shares its
// room, and the engine warning beside them. While the user types, an engine
// error waits; the results then stand greyed (the left column's `stale`
// class).
import type { BacktrackingHint } from "../../model/derive";
import { showToast } from "../../shell/toast";
import type { Panel } from "../panel";

interface ErrorSlice {
  message: string | null;
  title: string | null;
  unfinished: boolean;
  stale: boolean;
  hint: BacktrackingHint | null;
  warning: boolean;
}

export const errorLinePanel: Panel<ErrorSlice> = {
  name: "error-line",
  select: (state, { derive }) => {
    const line = derive.errorLine(state);
    const { shown } = state.run;
    return {
      message: line.message,
      title: line.title,
      unfinished: line.unfinished,
      stale: line.stale,
      hint: derive.backtrackingHint(state),
      warning: shown.kind === "answer" && shown.result.mayHaveGivenUp === true,
    };
  },
  equal: (a, b) =>
    a.message === b.message &&
    a.title === b.title &&
    a.unfinished === b.unfinished &&
    a.stale === b.stale &&
    a.warning === b.warning &&
    a.hint?.message === b.hint?.message &&
    a.hint?.safer?.start === b.hint?.safer?.start &&
    a.hint?.safer?.end === b.hint?.safer?.end,
  mount(host, { editors }) {
    const find = <T extends HTMLElement>(selector: string) => host.querySelector<T>(selector);
    const error = find("#error");
    const hint = find("#backtracking");
    const hintMessage = find("#backtracking-message");
    const use = find<HTMLButtonElement>("#backtracking-use");
    const warning = find("#engine-warning");
    const why = find<HTMLButtonElement>("#engine-warning-why");
    const left = document.getElementById("left");
    if (!error || !hint || !hintMessage || !use || !warning || !why || !left) throw new Error("The error line is missing a part.");
    let safer: BacktrackingHint["safer"] = null;
    error.addEventListener("click", (event) => {
      if ((event.target as HTMLElement).closest("button")) return;
      error.classList.toggle("open");
    });
    hint.addEventListener("click", (event) => {
      if ((event.target as HTMLElement).closest("button")) return;
      hint.classList.toggle("open");
    });
    // The safer form goes in as the user's own edit, so Undo takes it back.
    use.addEventListener("click", () => {
      if (!safer) return;
      const view = editors.pattern;
      if (safer.end > view.state.doc.length) return;
      view.dispatch({
        changes: { from: safer.start, to: safer.end, insert: safer.text },
        selection: { anchor: safer.start + safer.text.length },
        userEvent: "input.replace",
      });
      view.focus();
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
        error.title = slice.title ?? "";
        error.classList.toggle("unfinished", slice.unfinished);
        if (slice.message === null) error.classList.remove("open");
        left.classList.toggle("stale", slice.stale);
        hint.hidden = slice.hint === null;
        hintMessage.textContent = slice.hint?.message ?? "";
        safer = slice.hint?.safer ?? null;
        use.hidden = safer === null;
        use.textContent = safer ? `Use ${safer.text}` : "";
        if (slice.hint === null) hint.classList.remove("open");
        warning.hidden = !slice.warning;
      },
    };
  },
};
