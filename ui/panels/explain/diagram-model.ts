// The diagram's pure rules: zoom steps, which part the editor's selection
// marks, and the standalone file. The layout itself is the core's.

export const ZOOM_STEPS = [0.5, 0.67, 0.8, 1, 1.25, 1.5, 2, 3] as const;
export const MIN_ZOOM = 0.5;
export const MAX_ZOOM = 3;

/** The least width a diagram is laid out for, however narrow the panel. */
export const LEAST_WIDTH = 240;
/** A width change smaller than this is not worth laying the diagram out again. */
export const REDRAW_WIDTH_CHANGE = 24;
export const REDRAW_DELAY_MS = 120;

export function clampZoom(zoom: number): number {
  return Number.isFinite(zoom) ? Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, zoom)) : 1;
}

/** One step in (+1) or out (−1), from the first step not below the current zoom. */
export function steppedZoom(zoom: number, direction: 1 | -1): number {
  let index = ZOOM_STEPS.findIndex((step) => step >= zoom - 0.001);
  if (index < 0) index = ZOOM_STEPS.length - 1;
  const next = Math.min(ZOOM_STEPS.length - 1, Math.max(0, index + direction));
  return ZOOM_STEPS[next] as number;
}

export const zoomText = (zoom: number) => `${Math.round(zoom * 100)}%`;

/** The width, in diagram units, that a container of `pixels` offers at `zoom`. */
export function availableWidth(pixels: number, zoom: number): number {
  return Math.max((pixels - 8) / zoom, LEAST_WIDTH);
}

export interface SpannedPart {
  start: number;
  end: number;
}

/**
 * The part the selection marks: the smallest whose span holds it (a caret:
 * start ≤ caret < end; a selection: the whole of it), the first of equals.
 */
export function activePart<T extends SpannedPart>(parts: readonly T[], from: number, to: number): T | null {
  let best: T | null = null;
  for (const part of parts) {
    const holds = from === to ? part.start <= from && from < part.end : part.start <= from && to <= part.end;
    if (holds && (best === null || part.end - part.start < best.end - best.start)) best = part;
  }
  return best;
}

/** The variables the diagram's rules use, written into the standalone file with their current values. */
export const THEME_COLOURS = [
  "--text",
  "--muted",
  "--surface",
  "--bg",
  "--border",
  "--rx-class",
  "--rx-dot",
  "--rx-anchor",
  "--rx-escape",
  "--error",
  "--rx-group",
  "--rx-quant",
  "--accent",
  "--selection",
] as const;
export const THEME_FONTS = ["--mono", "--sans"] as const;

/**
 * The standalone SVG: the diagram with, right after its opening tag, the
 * theme's values and the diagram's own rules, then a background, so it looks
 * the same outside the app.
 */
export function standaloneSvg(
  svg: string,
  size: { width: number; height: number },
  values: Readonly<Record<string, string>>,
  rules: readonly string[],
): string {
  const open = svg.indexOf(">");
  if (!svg.startsWith("<svg") || open < 0) return svg;
  const variables = [...THEME_COLOURS, ...THEME_FONTS]
    .filter((name) => values[name] !== undefined && values[name] !== "")
    .map((name) => `${name}: ${values[name]};`)
    .join(" ");
  const style = `<style>${escapeStyle(`.rr { ${variables} }\n${rules.join("\n")}`)}</style>`;
  const background = `<rect class="rr-background" x="0" y="0" width="${size.width}" height="${size.height}" fill="${escapeAttribute(values["--bg"] ?? "#ffffff")}"/>`;
  return `${svg.slice(0, open + 1)}${style}${background}${svg.slice(open + 1)}`;
}

// Style text inside an SVG element is XML character data: only & and < need escaping.
const escapeStyle = (text: string) => text.replace(/&/g, "&amp;").replace(/</g, "&lt;");
const escapeAttribute = (text: string) => text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/"/g, "&quot;");
