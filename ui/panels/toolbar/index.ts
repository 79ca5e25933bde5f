// The toolbar: the engine and dialect menus, the flag buttons, Find and
// Replace, and the replacement's escapes switch.
import type { LeadingModes } from "../../analysis/pattern";
import type { FlavorId } from "../../catalogue";
import type { Panel } from "../panel";
import { fillEngineMenu, fillFlagButtons, showFlavorInMenus } from "./menus";
import { engineMenuEntries, escapesSwitchState } from "./model";

interface ToolbarSlice {
  flavor: FlavorId;
  selected: string;
  leading: LeadingModes;
  replace: boolean;
  escapes: boolean;
  catalogueVersion: number;
}

function element<T extends HTMLElement>(root: HTMLElement, id: string): T {
  const found = root.querySelector<T>(`#${id}`);
  if (!found) throw new Error(`The toolbar has no #${id}.`);
  return found;
}

export const toolbarPanel: Panel<ToolbarSlice> = {
  name: "toolbar",
  select: (state, { derive }) => ({
    flavor: state.flavor,
    selected: state.selected,
    leading: derive.summary(state).leadingModes,
    replace: state.replace,
    escapes: state.replacementEscapes,
    catalogueVersion: state.catalogueVersion,
  }),
  mount(host, { catalogue, commands, webEngine, inApp }) {
    const flavorMenu = element<HTMLSelectElement>(host, "flavor");
    const dialectMenu = element<HTMLSelectElement>(host, "dialect");
    const flags = element<HTMLElement>(host, "flags");
    const findMode = element<HTMLButtonElement>(host, "find-mode");
    const replaceToggle = element<HTMLButtonElement>(host, "replace-toggle");
    const escapesButton = element<HTMLButtonElement>(document.body, "replace-escapes");
    // The dialect last chosen in each engine family, for this session.
    const lastDialect = new Map<string, FlavorId>();

    flavorMenu.addEventListener("change", () => {
      const representative = catalogue.get(flavorMenu.value);
      const remembered = representative.engine ? lastDialect.get(representative.engine.id) : undefined;
      commands.chooseFlavor(remembered ?? representative.id);
    });
    dialectMenu.addEventListener("change", () => commands.chooseFlavor(dialectMenu.value));
    findMode.addEventListener("click", () => commands.setReplaceMode(false));
    replaceToggle.addEventListener("click", () => commands.setReplaceMode(true));
    escapesButton.addEventListener("click", () => commands.toggleEscapes());

    return {
      update(slice, previous) {
        if (!previous || previous.catalogueVersion !== slice.catalogueVersion) {
          fillEngineMenu(flavorMenu, engineMenuEntries(catalogue, webEngine, inApp));
        }
        if (!previous || previous.flavor !== slice.flavor || previous.catalogueVersion !== slice.catalogueVersion) {
          const flavor = catalogue.get(slice.flavor);
          showFlavorInMenus(catalogue, slice.flavor, flavorMenu, dialectMenu, webEngine, inApp);
          if (flavor.engine && flavor.family.length > 1) lastDialect.set(flavor.engine.id, slice.flavor);
          const escapes = escapesSwitchState(flavor.runFlavor);
          escapesButton.disabled = !escapes.enabled;
          escapesButton.title = escapes.title;
        }
        fillFlagButtons(flags, catalogue.get(slice.flavor), new Set(slice.selected), slice.leading, (letter) =>
          commands.toggleFlag(letter),
        );
        findMode.setAttribute("aria-pressed", String(!slice.replace));
        replaceToggle.setAttribute("aria-pressed", String(slice.replace));
        // A flavor whose replacement fixes escapes shows the switch off, whatever was chosen before.
        const escapes = escapesSwitchState(catalogue.runFlavor(slice.flavor));
        escapesButton.setAttribute("aria-pressed", String(slice.escapes && escapes.enabled));
      },
    };
  },
};
