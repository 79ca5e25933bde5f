// The text label over the test text: where the text came from, or why a file
// didn't open.
import { type TextLabel, textLabel } from "../../model/text-file";
import type { Panel } from "../panel";

export const textLabelPanel: Panel<TextLabel> = {
  name: "text-label",
  select: (state) =>
    state.textNotice !== null
      ? { text: state.textNotice, title: state.textNotice, error: true }
      : textLabel(state.file, state.docs.text.length),
  mount(host) {
    return {
      update(label) {
        host.textContent = label.text;
        host.title = label.title;
        host.classList.toggle("error", label.error);
        host.hidden = label.text === "";
      },
    };
  },
};
