// The diagram as a file of its own: the SVG with the theme's colours and the
// diagram's rules inside it, or a PNG drawn from that SVG at twice its size.
// The desktop app asks where to save; a browser downloads it.
import { inDesktop, invoke, invokeWithBytes } from "../../shell/bridge";
import { type DiagramLayout } from "./diagram-view";
import { standaloneSvg, THEME_COLOURS, THEME_FONTS } from "./diagram-model";

/** The current value of each theme variable, colours resolved to plain colour values. */
function themeValues(): Record<string, string> {
  const root = document.documentElement;
  const probe = document.createElement("span");
  probe.style.display = "none";
  root.append(probe);
  const values: Record<string, string> = {};
  for (const name of THEME_COLOURS) {
    probe.style.color = `var(${name})`;
    values[name] = getComputedStyle(probe).color;
  }
  probe.remove();
  const style = getComputedStyle(root);
  for (const name of THEME_FONTS) values[name] = style.getPropertyValue(name).trim();
  return values;
}

/** Every rule of the page's sheets whose selector begins with `.rr`. */
function diagramRules(): string[] {
  const rules: string[] = [];
  for (const sheet of Array.from(document.styleSheets)) {
    let list: CSSRuleList;
    try {
      list = sheet.cssRules;
    } catch {
      continue;
    }
    for (const rule of Array.from(list)) {
      if (rule instanceof CSSStyleRule && rule.selectorText.startsWith(".rr")) rules.push(rule.cssText);
    }
  }
  return rules;
}

export function svgFile(layout: DiagramLayout): string {
  return standaloneSvg(layout.svg, layout, themeValues(), diagramRules());
}

const SCALE = 2;

/** The PNG of the standalone SVG at twice its size. */
export async function pngFile(layout: DiagramLayout): Promise<Uint8Array<ArrayBuffer>> {
  const image = new Image();
  image.src = `data:image/svg+xml;charset=utf-8,${encodeURIComponent(svgFile(layout))}`;
  await image.decode();
  const canvas = document.createElement("canvas");
  canvas.width = Math.ceil(layout.width * SCALE);
  canvas.height = Math.ceil(layout.height * SCALE);
  const context = canvas.getContext("2d");
  if (!context) throw new Error("This web view can’t draw images");
  context.drawImage(image, 0, 0, canvas.width, canvas.height);
  const blob = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, "image/png"));
  if (!blob) throw new Error("This web view can’t make PNG images");
  return new Uint8Array(await blob.arrayBuffer());
}

export interface FileKind {
  name: string;
  type: string;
  extension: string;
  mime: string;
}

export const SVG_FILE: FileKind = { name: "diagram.svg", type: "SVG image", extension: "svg", mime: "image/svg+xml" };
export const PNG_FILE: FileKind = { name: "diagram.png", type: "PNG image", extension: "png", mime: "image/png" };

/**
 * Saves bytes as a file: in the desktop app where the user picks, in a
 * browser as a download. Answers the path (or name) saved to, or null when
 * the user cancelled.
 */
export async function saveFile(kind: FileKind, bytes: Uint8Array<ArrayBuffer>): Promise<string | null> {
  if (!inDesktop) {
    const url = URL.createObjectURL(new Blob([bytes], { type: kind.mime }));
    const link = document.createElement("a");
    link.href = url;
    link.download = kind.name;
    link.click();
    setTimeout(() => URL.revokeObjectURL(url), 10_000);
    return kind.name;
  }
  const path = await invoke<string | null>("dialog_save", {
    name: kind.name,
    filter: { name: kind.type, extensions: [kind.extension] },
  });
  if (path === null) return null;
  await invokeWithBytes("fs_write_file", bytes, { path: encodeURIComponent(path) });
  return path;
}
