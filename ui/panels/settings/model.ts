// The settings dialog as data: its tabs and rows with their texts, which rows
// a computer shows, how the tab keys move, and what a choice or an edited
// list asks of the store. No DOM here.
import type { Action } from "../../model/actions";
import {
  DEFAULT_SKIP_FILE_TYPES,
  DEFAULT_SKIP_FOLDERS,
  normaliseList,
  type Settings,
  type Theme,
} from "../../model/settings";

export const SETTINGS_TABS = [
  { id: "general", label: "General" },
  { id: "flavors", label: "Flavors" },
  { id: "files", label: "Files" },
] as const;
export type SettingsTab = (typeof SETTINGS_TABS)[number]["id"];

/** The keys a drop-down list sets: every choice setting, and the theme kept beside them. */
export type ChoiceKey = "theme" | "textSize" | "side" | "suggestions" | "updateChecks" | "flavorSwitch" | "emacsEngine";
export type ListKey = "skipFolders" | "skipFileTypes";

export interface Choice {
  value: string;
  text: string;
}

export interface ChoiceRow {
  kind: "choice";
  key: ChoiceKey;
  tab: SettingsTab;
  label: string;
  choices: readonly Choice[];
  hint: string;
}

export interface ListRow {
  kind: "list";
  key: ListKey;
  tab: SettingsTab;
  label: string;
  hint: string;
}

export type SettingsRow = ChoiceRow | ListRow;

/** What the computer offers, which decides whether the Updates and Emacs rows are shown. */
export interface RowEnvironment {
  updatesOffered: boolean;
  /** The installed GNU Emacs's version, or null when none was found. */
  emacsVersion: string | null;
}

const choice = (value: string, text: string): Choice => ({ value, text });

/** Every row in dialog order, shown or not; the Emacs row's first choice names the installed version. */
export function everyRow(emacsVersion: string): SettingsRow[] {
  return [
    {
      kind: "choice",
      key: "theme",
      tab: "general",
      label: "Theme",
      choices: [choice("system", "Follow the system"), choice("light", "Light"), choice("dark", "Dark")],
      hint: "The button in the top bar switches it too.",
    },
    {
      kind: "choice",
      key: "textSize",
      tab: "general",
      label: "Text size",
      choices: [choice("small", "Small"), choice("medium", "Medium"), choice("large", "Large"), choice("larger", "Larger")],
      hint: "For the pattern, the replacement and the text.",
    },
    {
      kind: "choice",
      key: "side",
      tab: "general",
      label: "Side panel",
      choices: [choice("beside", "Beside the text"), choice("below", "Below the text")],
      hint: "Beside the text, or below it. In a narrow window it is always below.",
    },
    {
      kind: "choice",
      key: "suggestions",
      tab: "general",
      label: "Suggestions while typing",
      choices: [choice("on", "On"), choice("off", "Only with Ctrl+Space")],
      hint:
        "After \\, ( or [ in the pattern, and $ or \\ in the replacement: the syntax the flavor has, with what it means. " +
        "Ctrl+Space shows them either way, and after a word searches them.",
    },
    {
      kind: "choice",
      key: "updateChecks",
      tab: "general",
      label: "Updates",
      choices: [choice("on", "Check when Quilvex starts"), choice("off", "Only when I ask")],
      hint: "Look for a new version of Quilvex when it starts. Help → Check for Updates… looks at any time.",
    },
    {
      kind: "choice",
      key: "flavorSwitch",
      tab: "flavors",
      label: "Switching flavor",
      choices: [choice("offer", "Offer it converted"), choice("convert", "Convert it at once"), choice("keep", "Leave it as it is")],
      hint: "What happens to the pattern when you choose another flavor.",
    },
    {
      kind: "choice",
      key: "emacsEngine",
      tab: "flavors",
      label: "Emacs flavor",
      choices: [choice("installed", `The installed Emacs ${emacsVersion}`), choice("own", "Emacs*, Quilvex’s own")],
      hint: "Who runs the Emacs flavor: the Emacs installed on this computer, or Emacs*, Quilvex’s own engine, checked against Emacs.",
    },
    {
      kind: "list",
      key: "skipFolders",
      tab: "files",
      label: "Skipped folders",
      hint:
        "Folder names, one per line, that Files leaves out when listing a folder, unless you click “Search them too” there. " +
        "A name is matched whole, at any depth.",
    },
    {
      kind: "list",
      key: "skipFileTypes",
      tab: "files",
      label: "Skipped file types",
      hint:
        "File names Files never reads, one pattern per line: *.exe, or just .exe. " +
        "Binary files are skipped anyway once read; listing them here saves reading them at all.",
    },
  ];
}

/** The rows this computer shows, in dialog order. */
export function settingsRows(env: RowEnvironment): SettingsRow[] {
  return everyRow(env.emacsVersion ?? "").filter((row) => {
    if (row.key === "updateChecks") return env.updatesOffered;
    if (row.key === "emacsEngine") return env.emacsVersion !== null;
    return true;
  });
}

/** The tabs that have at least one row, in tab order. */
export function visibleTabs(rows: readonly SettingsRow[]): SettingsTab[] {
  return SETTINGS_TABS.map((tab) => tab.id).filter((id) => rows.some((row) => row.tab === id));
}

/** The stored tab id (plain text); anything else is the General tab. */
export function readSettingsTab(raw: string | null): SettingsTab {
  return SETTINGS_TABS.some((tab) => tab.id === raw) ? (raw as SettingsTab) : "general";
}

/** The tab to show: the wanted one while it is visible, else the first visible. */
export function shownTab(wanted: SettingsTab, tabs: readonly SettingsTab[]): SettingsTab | null {
  return tabs.includes(wanted) ? wanted : (tabs[0] ?? null);
}

/** Where a key pressed on a tab moves: Left and Right wrap, Home and End go to the ends; null for other keys. */
export function tabAfterKey(key: string, current: SettingsTab, tabs: readonly SettingsTab[]): SettingsTab | null {
  if (tabs.length === 0) return null;
  const at = Math.max(0, tabs.indexOf(current));
  switch (key) {
    case "ArrowLeft":
      return tabs[(at + tabs.length - 1) % tabs.length];
    case "ArrowRight":
      return tabs[(at + 1) % tabs.length];
    case "Home":
      return tabs[0];
    case "End":
      return tabs[tabs.length - 1];
    default:
      return null;
  }
}

/** The value a choice row shows. */
export function choiceValue(key: ChoiceKey, settings: Settings, theme: Theme): string {
  return key === "theme" ? theme : settings[key];
}

/** What choosing `value` in a row dispatches; null for a value the row doesn't offer. */
export function choiceAction(row: ChoiceRow, value: string): Action | null {
  if (!row.choices.some((offered) => offered.value === value)) return null;
  if (row.key === "theme") return { type: "themeSet", theme: value as Theme };
  return { type: "settingsChanged", settings: { [row.key]: value } as Partial<Settings> };
}

export const DEFAULT_LISTS: Record<ListKey, readonly string[]> = {
  skipFolders: DEFAULT_SKIP_FOLDERS,
  skipFileTypes: DEFAULT_SKIP_FILE_TYPES,
};

export const sameList = (a: readonly string[], b: readonly string[]): boolean =>
  a.length === b.length && a.every((entry, i) => entry === b[i]);

/** A list as its text area shows it: one entry per line. */
export function listText(list: readonly string[]): string {
  return list.join("\n");
}

/** Reset is offered only while the list differs from its default. */
export function offersReset(key: ListKey, list: readonly string[]): boolean {
  return !sameList(list, DEFAULT_LISTS[key]);
}

/** The list typed into a text area, normalised; the action only when it differs from the current list. */
export function listEdited(key: ListKey, text: string, current: readonly string[]): { list: string[]; action: Action | null } {
  const list = normaliseList(text, key);
  const action: Action | null = sameList(list, current)
    ? null
    : { type: "settingsChanged", settings: { [key]: list } as Partial<Settings> };
  return { list, action };
}
