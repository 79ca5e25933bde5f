// The Explain tab's frame: the tree/diagram switch with its tools, the Pomsky
// heading, the pattern's tree (or the diagram's place), and the replacement's
// section. Built once; the panel fills and shows its parts.
import { forLinux } from "../../shell/shortcuts";

export interface ExplainParts {
  asTree: HTMLButtonElement;
  asDiagram: HTMLButtonElement;
  expand: HTMLButtonElement;
  collapse: HTMLButtonElement;
  diagramTools: HTMLElement;
  copyCommented: HTMLButtonElement;
  pomsky: HTMLElement;
  pomskyLabel: HTMLElement;
  pomskyRegex: HTMLElement;
  pomskyCopy: HTMLButtonElement;
  patternHeading: HTMLElement;
  tree: HTMLElement;
  diagram: HTMLElement;
  replacementSection: HTMLElement;
  replacementTree: HTMLElement;
}

function element<K extends keyof HTMLElementTagNameMap>(
  tag: K,
  props: { id?: string; className?: string; text?: string; title?: string } = {},
): HTMLElementTagNameMap[K] {
  const node = document.createElement(tag);
  if (props.id) node.id = props.id;
  if (props.className) node.className = props.className;
  if (props.text !== undefined) node.textContent = props.text;
  if (props.title) node.title = forLinux(props.title);
  return node;
}

function button(props: { id?: string; className?: string; text: string; title?: string }): HTMLButtonElement {
  const node = element("button", props);
  node.type = "button";
  return node;
}

export function buildExplainView(host: HTMLElement): ExplainParts {
  const bar = element("div", { className: "explain-bar" });
  const switcher = element("div", { className: "segmented small explain-as" });
  switcher.setAttribute("role", "radiogroup");
  switcher.setAttribute("aria-label", "Show the explanation as");
  const asTree = button({ id: "explain-as-tree", text: "Tree", title: "Every part in plain English, as a tree" });
  const asDiagram = button({
    id: "explain-as-diagram",
    text: "Diagram",
    title: "The pattern as a railroad diagram: read the tracks left to right",
  });
  for (const radio of [asTree, asDiagram]) radio.setAttribute("role", "radio");
  switcher.append(asTree, asDiagram);

  const expand = button({ id: "tree-expand", className: "explain-tool", text: "Expand all", title: "Open every branch" });
  const collapse = button({ id: "tree-collapse", className: "explain-tool", text: "Collapse all", title: "Fold every branch" });
  const diagramTools = element("div", { id: "diagram-tools", className: "explain-tools" });
  const copyCommented = button({
    id: "explain-copy-commented",
    className: "explain-tool",
    text: "Copy as commented pattern",
    title: "The pattern one part per line, each with its explanation as a comment, in free-spacing mode",
  });
  bar.append(switcher, expand, collapse, diagramTools, copyCommented);

  const pomsky = element("div", { className: "explain-pomsky" });
  const pomskyLabel = element("span", { className: "explain-pomsky-label" });
  const pomskyRegex = element("code", { className: "explain-pomsky-regex" });
  const pomskyCopy = button({ className: "explain-tool", text: "Copy" });
  pomskyCopy.setAttribute("aria-label", "Copy the compiled regex");
  pomsky.append(pomskyLabel, pomskyRegex, pomskyCopy);

  const patternHeading = element("h3", { id: "explain-pattern-heading", className: "explain-heading", text: "Pattern" });
  const tree = element("div", { id: "explain-tree", className: "explain-tree" });
  const diagram = element("div", { id: "explain-diagram", className: "explain-diagram" });
  diagram.setAttribute("aria-label", "The pattern as a railroad diagram");

  const replacementSection = element("section", { id: "explain-replacement-section", className: "explain-replacement" });
  const replacementHeading = element("h3", { id: "explain-replacement-heading", className: "explain-heading", text: "Replacement" });
  replacementSection.setAttribute("aria-labelledby", replacementHeading.id);
  const replacementTree = element("div", { className: "explain-tree" });
  replacementSection.append(replacementHeading, replacementTree);

  host.replaceChildren(bar, pomsky, patternHeading, tree, diagram, replacementSection);
  return {
    asTree,
    asDiagram,
    expand,
    collapse,
    diagramTools,
    copyCommented,
    pomsky,
    pomskyLabel,
    pomskyRegex,
    pomskyCopy,
    patternHeading,
    tree,
    diagram,
    replacementSection,
    replacementTree,
  };
}
