// Text or Files: test against the text, or search every file of a folder.
// Searching a folder isn't built yet, so Files stays disabled and says so.
import type { TextMode } from "../../model/state";
import type { Panel } from "../panel";

export const textModePanel: Panel<TextMode> = {
  name: "text-mode",
  select: (state) => state.textMode,
  mount(host, { dispatch }) {
    const text = host.querySelector<HTMLButtonElement>("#mode-text");
    const files = host.querySelector<HTMLButtonElement>("#mode-files");
    if (!text || !files) throw new Error("The mode switch is missing a button.");
    text.title = "Test against a text";
    files.title = "Search every file in a folder (GREP)";
    files.setAttribute("aria-description", "Searching a folder isn’t built yet.");
    const buttons = [text, files];
    text.addEventListener("click", () => dispatch({ type: "textModeSet", mode: "text" }));
    files.addEventListener("click", () => dispatch({ type: "textModeSet", mode: "files" }));
    host.addEventListener("keydown", (event) => {
      const usable = buttons.filter((button) => !button.disabled);
      const at = usable.indexOf(document.activeElement as HTMLButtonElement);
      if (at < 0) return;
      const next =
        event.key === "ArrowRight" ? usable[(at + 1) % usable.length]
        : event.key === "ArrowLeft" ? usable[(at + usable.length - 1) % usable.length]
        : event.key === "Home" ? usable[0]
        : event.key === "End" ? usable[usable.length - 1]
        : null;
      if (!next) return;
      event.preventDefault();
      next.focus();
    });
    return {
      update(mode) {
        text.setAttribute("aria-pressed", String(mode === "text"));
        files.setAttribute("aria-pressed", String(mode === "files"));
      },
    };
  },
};
