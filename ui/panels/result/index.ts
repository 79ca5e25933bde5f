// The result view's frame in Replace mode: its count, its Copy button, and
// whether it and the replacement row show. The replaced text itself is in
// the result editor, kept by the editors' sync.
import { replacementCount } from "../../model/derive";
import { copyToClipboard } from "../../shell/clipboard";
import type { Panel } from "../panel";

interface ResultSlice {
  replace: boolean;
  textMode: "text" | "files";
  count: string;
}

export const resultPanel: Panel<ResultSlice> = {
  name: "result",
  select: (state) => {
    const { shown } = state.run;
    const replaced = shown.kind === "answer" ? shown.result.replaced : shown.kind === "empty" ? { count: 0, spans: [] } : undefined;
    return {
      replace: state.replace,
      textMode: state.textMode,
      count: state.replace && replaced ? replacementCount(replaced.count, replaced.spans.length) : "",
    };
  },
  mount(host, { editors }) {
    const count = host.querySelector<HTMLElement>("#result-count");
    const copy = host.querySelector<HTMLButtonElement>("#result-copy");
    const replaceRow = document.getElementById("replace-row");
    if (!count || !copy || !replaceRow) throw new Error("The result view is missing a part.");
    let restore: number | null = null;
    copy.addEventListener("click", async () => {
      const label = "Copy";
      copy.textContent = (await copyToClipboard(editors.result.state.doc.toString())) ? "Copied" : "Failed";
      if (restore !== null) clearTimeout(restore);
      restore = window.setTimeout(() => (copy.textContent = label), 1_200);
    });
    return {
      update(slice) {
        replaceRow.hidden = !slice.replace;
        host.hidden = !slice.replace || slice.textMode !== "text";
        count.textContent = slice.count;
      },
      destroy() {
        if (restore !== null) clearTimeout(restore);
      },
    };
  },
};
