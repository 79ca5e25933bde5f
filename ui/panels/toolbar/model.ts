// The toolbar's choices as data: the engine menu's entries, the names and
// titles a flavor is shown with, and what the escapes switch can do for a
// flavor. No DOM here.
import type { Catalogue, Flavor, FlavorId } from "../../catalogue";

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
