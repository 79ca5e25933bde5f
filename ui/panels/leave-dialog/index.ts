// The question asked before an edited project is left (New, opening another
// project): save it, leave it, or stay.
export type LeaveAnswer = "save" | "discard" | "cancel";

/** Shows the dialog for the project `name` and resolves with the user's answer. */
export function askToSaveChanges(name: string, parent: HTMLElement = document.getElementById("overlays") ?? document.body): Promise<LeaveAnswer> {
  const previousFocus = document.activeElement as HTMLElement | null;
  const backdrop = document.createElement("div");
  backdrop.className = "modal-backdrop";
  const dialog = document.createElement("div");
  dialog.id = "leave-dialog";
  dialog.className = "modal leave-dialog";
  dialog.setAttribute("role", "alertdialog");
  dialog.setAttribute("aria-modal", "true");
  const question = document.createElement("h2");
  question.id = "leave-dialog-question";
  question.textContent = `Do you want to save the changes you made to “${name}”?`;
  const hint = document.createElement("p");
  hint.id = "leave-dialog-hint";
  hint.textContent = "Your changes will be lost if you don’t save them.";
  dialog.setAttribute("aria-labelledby", question.id);
  dialog.setAttribute("aria-describedby", hint.id);
  const buttons = document.createElement("div");
  buttons.className = "modal-buttons";
  const button = (label: string, answer: LeaveAnswer, className = "") => {
    const element = document.createElement("button");
    element.type = "button";
    element.textContent = label;
    element.className = className;
    element.dataset.answer = answer;
    return element;
  };
  const discard = button("Don’t Save", "discard", "destructive");
  const cancel = button("Cancel", "cancel");
  const save = button("Save", "save", "suggested");
  buttons.append(discard, cancel, save);
  dialog.append(question, hint, buttons);
  backdrop.append(dialog);
  parent.append(backdrop);
  save.focus();

  return new Promise((resolve) => {
    const close = (answer: LeaveAnswer) => {
      backdrop.remove();
      previousFocus?.focus();
      resolve(answer);
    };
    buttons.addEventListener("click", (event) => {
      const answer = (event.target as HTMLElement).closest("button")?.dataset.answer as LeaveAnswer | undefined;
      if (answer) close(answer);
    });
    backdrop.addEventListener("click", (event) => {
      if (event.target === backdrop) close("cancel");
    });
    dialog.addEventListener("keydown", (event) => {
      if (event.key === "Escape") {
        event.preventDefault();
        close("cancel");
      } else if (event.key === "Tab") {
        // The focus stays inside the dialog while it is open.
        const order = [discard, cancel, save];
        const index = order.indexOf(document.activeElement as HTMLButtonElement);
        event.preventDefault();
        order[(index + (event.shiftKey ? order.length - 1 : 1)) % order.length].focus();
      }
    });
  });
}
