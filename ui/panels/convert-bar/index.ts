// The convert bar under the pattern: a conversion offered after a flavor
// switch (or applied, or a notice about where a workspace came from), its
// notes, the example on which the two flavors part ways, and the check of
// both engines on the test text. The work is ConvertBarController's.
import type { ConvertBar } from "../../model/state";
import type { Panel } from "../panel";
import {
  choiceTitle,
  exampleText,
  LOOKING_FOR_EXAMPLE,
  NO_EXAMPLE,
  patternLine,
  replacementLine,
  SAME_MATCHES,
  USE_PASTED_TITLE,
} from "./model";

interface Slice {
  bar: ConvertBar | null;
  catalogueVersion: number;
}

export const convertBarPanel: Panel<Slice> = {
  name: "convert-bar",
  select: (state) => ({ bar: state.convertBar, catalogueVersion: state.catalogueVersion }),
  mount(host, { catalogue, commands }) {
    const find = <T extends HTMLElement>(id: string) => host.querySelector<T>(`#${id}`);
    const title = find<HTMLElement>("convert-title");
    const pattern = find<HTMLElement>("convert-pattern");
    const replacement = find<HTMLElement>("convert-replacement");
    const notes = find<HTMLUListElement>("convert-notes");
    const check = find<HTMLElement>("convert-check");
    const apply = find<HTMLButtonElement>("convert-apply");
    const keep = find<HTMLButtonElement>("convert-keep");
    if (!title || !pattern || !replacement || !notes || !check || !apply || !keep) {
      throw new Error("The convert bar is missing a part.");
    }
    apply.addEventListener("click", () => commands.convert?.apply());
    keep.addEventListener("click", () => commands.convert?.hide());
    host.addEventListener("keydown", (event) => {
      if (event.key === "Escape") commands.convert?.hide();
    });

    const noteItem = (text: string, className: string) => {
      const item = document.createElement("li");
      item.className = className;
      item.textContent = text;
      return item;
    };

    return {
      update({ bar }) {
        host.hidden = bar === null;
        if (!bar) return;
        title.textContent = bar.title;
        const conversion = bar.conversion;
        const pasted = bar.pasted ?? [];
        const onePasted = pasted.length === 1 ? pasted[0]! : null;
        pattern.hidden = conversion === null && onePasted === null;
        const replaced = conversion ? replacementLine(conversion) : null;
        replacement.hidden = replaced === null;
        replacement.textContent = replaced ?? "";
        if (conversion) pattern.textContent = patternLine(conversion.to, conversion.result.pattern, conversion.result.flags);
        if (onePasted) pattern.textContent = patternLine(onePasted.flavor, onePasted.pattern, onePasted.flags);

        const items = bar.notes.map((note) => noteItem(note.message, `note-${note.severity}`));
        if (pasted.length > 1) {
          pasted.forEach((choice, index) => {
            const item = document.createElement("li");
            const use = document.createElement("button");
            use.type = "button";
            use.className = "code-choice";
            use.textContent = patternLine(choice.flavor, choice.pattern, choice.flags);
            use.title = choiceTitle(choice);
            use.addEventListener("click", () => commands.convert?.usePasted(index));
            item.append(use);
            if (choice.name !== undefined) item.append(` ${choice.name}`);
            items.push(item);
          });
        }
        const example = bar.example;
        if (example.kind === "looking") items.push(noteItem(LOOKING_FOR_EXAMPLE, "note-example"));
        if (example.kind === "notFound") items.push(noteItem(NO_EXAMPLE, "note-example"));
        if (example.kind === "found" && conversion) {
          const item = noteItem(
            exampleText(example, catalogue.get(conversion.from).label, catalogue.get(conversion.to).label),
            "note-example",
          );
          const add = document.createElement("button");
          add.type = "button";
          add.className = "convert-add-example";
          add.textContent = example.added ? "Added" : "Add to the text";
          add.disabled = example.added;
          add.title = "Put this example at the end of the test text, to see it there";
          add.addEventListener("click", () => commands.convert?.addExample());
          item.append(add);
          items.push(item);
        }
        notes.replaceChildren(...items);
        notes.hidden = items.length === 0;

        const c = bar.check;
        check.hidden = c.kind === "none";
        check.className = `check-${c.kind}`;
        check.textContent =
          c.kind === "checking" ? "Checking in both engines…" : c.kind === "same" ? SAME_MATCHES : c.kind === "none" ? "" : c.message;

        apply.hidden = !bar.offer;
        apply.textContent = bar.pasted ? "Use it" : "Convert";
        apply.title = bar.pasted ? USE_PASTED_TITLE : "Replace the pattern with the converted one (Ctrl+Z undoes it)";
        keep.textContent = bar.pasted ? "Keep as pasted" : bar.offer ? "Keep as is" : "OK";
      },
    };
  },
};
