// The toolbar's choices: the engine and dialect menus, the flag buttons and the
// escapes switch. They are drawn from the catalogue; what a choice does is the
// controller's.
import type { Catalogue, Flavor, FlavorId } from "../catalogue";

export interface MenuEntry {
  value: FlavorId;
  text: string;
  title: string;
  legacy: boolean;
}

/** The name and title of a flavor as shown, which for `javascript` names the engine that runs it. */
export function displayLabel(flavor: Flavor, webEngine: string | null): string {
  return flavor.id === "javascript" && webEngine ? `JavaScript · ${webEngine}` : flavor.label;
}

export function displayTitle(flavor: Flavor, webEngine: string | null, inApp: boolean): string {
  if (flavor.id === "javascript" && webEngine) {
    return `JavaScript (ECMAScript 2025), run by ${webEngine}, the engine of this ${inApp ? "app" : "browser"}`;
  }
  return flavor.title;
}

/** The engine menu: one entry per family, in menu order, legacy flavors marked for their group. */
export function engineMenuEntries(catalogue: Catalogue, webEngine: string | null, inApp: boolean): MenuEntry[] {
  const entries: MenuEntry[] = [];
  for (const id of catalogue.menuOrder) {
    const flavor = catalogue.get(id);
    if (flavor.family[0] !== id) continue;
    entries.push({
      value: id,
      text: flavor.engine ? flavor.engine.label : displayLabel(flavor, webEngine),
      title:
        flavor.engine && flavor.family.length > 1
          ? `${flavor.engine.label}, in ${flavor.family.length} dialects`
          : displayTitle(flavor, webEngine, inApp),
      legacy: flavor.legacy === true,
    });
  }
  return entries;
}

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

export interface EscapesSwitchState {
  enabled: boolean;
  title: string;
}

/** Whether the replacement's escapes switch can be used with a run flavor, and why. */
export function escapesSwitchState(runFlavor: FlavorId): EscapesSwitchState {
  switch (runFlavor) {
    case "python":
      return { enabled: false, title: "Python always reads \\n, \\t and \\1 in the replacement" };
    case "posix-ere":
    case "posix-bre":
      return { enabled: false, title: "A POSIX replacement is sed’s, which always reads \\n, \\& and \\1" };
    case "vim":
      return { enabled: false, title: "A Vim replacement is :s’s, which always reads \\r, \\t, & and \\1" };
    case "emacs":
      return {
        enabled: false,
        title:
          "An Emacs replacement is replace-match’s: \\&, \\1 and \\\\, and nothing else after a backslash (type a line break as it is)",
      };
    case "re2":
      return {
        enabled: true,
        title:
          "An RE2 replacement reads \\0 to \\9 and \\\\ itself; this also reads \\n, \\t, \\x41 and \\u00e9 as the characters they name",
      };
    default:
      return { enabled: true, title: "Read \\n, \\t, \\x41, \\u00e9 and \\\\ in the replacement as the characters they name" };
  }
}

/** The flavors whose patterns can quote with \Q…\E. */
export function hasQuotes(runFlavor: FlavorId): boolean {
  return ["pcre2", "java", "icu", "go", "re2"].includes(runFlavor);
}
