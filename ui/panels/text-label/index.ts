// The head of the test text: the Open button, and the label that says where
// the text came from, or why a file didn't open.
import { type TextLabel, textLabel } from "../../model/text-file";
import { forLinux } from "../../shell/shortcuts";
import type { Panel } from "../panel";

export const textLabelPanel: Panel<TextLabel> = {
  name: "text-label",
  select: (state) =>
    state.textNotice !== null
      ? { text: state.textNotice, title: state.textNotice, error: true }
      : textLabel(state.file, state.docs.text.length),
  mount(host, { commands }) {
    const label = host.querySelector<HTMLElement>("#text-file");
    const open = host.querySelector<HTMLButtonElement>("#open-file");
    if (!label || !open) throw new Error("The text's head is missing a part.");
    open.title = forLinux("Open a text file (⌘O), or drop one on the text");
    open.addEventListener("click", () => void commands.openWithDialog(false));
    return {
      update(shown) {
        label.textContent = shown.text;
        label.title = shown.title;
        label.classList.toggle("error", shown.error);
        label.hidden = shown.text === "";
      },
    };
  },
};
