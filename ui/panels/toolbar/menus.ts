// Drawing the toolbar's choices: the engine and dialect menus and the flag
// buttons, from the catalogue.
import type { Catalogue, Flavor, FlavorId } from "../../catalogue";
import { displayTitle, type MenuEntry } from "./model";

export function fillEngineMenu(select: HTMLSelectElement, entries: readonly MenuEntry[]): void {
  select.replaceChildren();
  let legacy: HTMLOptGroupElement | null = null;
  for (const entry of entries) {
    const option = new Option(entry.text, entry.value);
    option.title = entry.title;
    if (entry.legacy) {
      if (!legacy) {
        legacy = document.createElement("optgroup");
        legacy.label = "Legacy";
      }
      legacy.append(option);
    } else {
      select.append(option);
    }
  }
  if (legacy) select.append(legacy);
}

/** Shows the chosen flavor in both menus; the dialect menu only for families of two or more. */
export function showFlavorInMenus(
  catalogue: Catalogue,
  flavorId: FlavorId,
  engineMenu: HTMLSelectElement,
  dialectMenu: HTMLSelectElement,
  webEngine: string | null,
  inApp: boolean,
): void {
  const flavor = catalogue.get(flavorId);
  engineMenu.value = flavor.family[0];
  engineMenu.title = displayTitle(flavor, webEngine, inApp);
  if (flavor.family.length < 2) {
    dialectMenu.hidden = true;
    dialectMenu.replaceChildren();
    return;
  }
  dialectMenu.replaceChildren(
    ...flavor.family.map((id) => {
      const member = catalogue.get(id);
      const option = new Option(member.engine?.dialect ?? member.label, id);
      option.title = member.title;
      return option;
    }),
  );
  dialectMenu.value = flavorId;
  dialectMenu.title = flavor.title;
  dialectMenu.hidden = false;
}

/**
 * Builds the flag buttons of a flavor; `toggle` is called with the letter. A
 * flag the pattern's opening switches turn on (other than g) is marked, and
 * its tooltip says where.
 */
export function fillFlagButtons(
  container: HTMLElement,
  flavor: Flavor,
  selected: ReadonlySet<string>,
  inline: { letters: string; source: string },
  toggle: (letter: string) => void,
): void {
  // The same flavor's buttons are updated in place, so a button keeps the focus it has.
  if (container.dataset.flavor !== flavor.id) {
    container.dataset.flavor = flavor.id;
    container.replaceChildren(
      ...flavor.flags.map(([letter, description]) => {
        const button = document.createElement("button");
        button.type = "button";
        button.className = "flag";
        button.textContent = letter;
        button.setAttribute("aria-label", description);
        button.dataset.flag = letter;
        button.addEventListener("click", () => toggle(letter));
        return button;
      }),
    );
  }
  flavor.flags.forEach(([letter, description], index) => {
    const button = container.children[index] as HTMLButtonElement;
    const turnedOn = letter !== "g" && inline.letters.includes(letter);
    button.title = turnedOn ? `${description}: turned on by ${inline.source} in the pattern` : description;
    button.setAttribute("aria-pressed", String(selected.has(letter)));
    button.toggleAttribute("data-inline", turnedOn);
  });
}
