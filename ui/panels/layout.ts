// Where each panel lives on the page. To add a panel, write its folder and
// add one line here with the element it draws into.
import { codePanel } from "./code";
import { convertBarPanel } from "./convert-bar";
import { errorLinePanel } from "./error-line";
import { explainPanel } from "./explain";
import { historyPanel } from "./history";
import { libraryPanel } from "./library";
import { matchesPanel, matchNavigationPanel } from "./matches";
import { type MountedPanel, mountPanel, type Panel, type PanelContext } from "./panel";
import { patternFieldPanel } from "./pattern-field";
import { resultPanel } from "./result";
import { settingsPanel } from "./settings";
import { sidePanel } from "./side";
import { statusPanel } from "./status";
import { testsPanel } from "./tests";
import { textLabelPanel } from "./text-label";
import { textModePanel } from "./text-mode";
import { themeButtonPanel } from "./theme";
import { titlePanel } from "./title";
import { toolbarPanel } from "./toolbar";
import { workspaceToolsPanel } from "./workspace-tools";

// Each panel's slice type is its own; the registry only mounts them.
// eslint-disable-next-line @typescript-eslint/no-explicit-any
type AnyPanel = Panel<any>;

export const PANELS: readonly (readonly [AnyPanel, string])[] = [
  [toolbarPanel, "toolbar"],
  [patternFieldPanel, "pattern-field"],
  [errorLinePanel, "error-area"],
  [convertBarPanel, "convert-bar"],
  [resultPanel, "result-pane"],
  [textLabelPanel, "text-head"],
  [textModePanel, "text-modes"],
  [titlePanel, "doc-title"],
  [workspaceToolsPanel, "workspace-tools"],
  [historyPanel, "history-button"],
  [statusPanel, "status"],
  [matchNavigationPanel, "match-nav"],
  [themeButtonPanel, "theme"],
  [settingsPanel, "overlays"],
  // After the result view's: the result splitter follows whether that view shows.
  [sidePanel, "workspace"],
  [explainPanel, "panel-explain"],
  [matchesPanel, "panel-matches"],
  [testsPanel, "panel-tests"],
  [libraryPanel, "panel-library"],
  [codePanel, "panel-code"],
];

/** Mounts every panel into its element; returns what takes them down again. */
export function mountLayout(context: PanelContext, root: ParentNode = document): () => void {
  const mounted: MountedPanel[] = [];
  for (const [panel, id] of PANELS) {
    const host = root.querySelector<HTMLElement>(`#${id}`);
    if (!host) throw new Error(`The page has no #${id} for the ${panel.name} panel.`);
    mounted.push(mountPanel(panel, host, context));
  }
  return () => mounted.forEach((panel) => panel.destroy());
}
