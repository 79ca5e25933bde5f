// The theme button's texts and its cycle. No DOM here.
import type { Theme } from "../../model/settings";

const ORDER: readonly Theme[] = ["system", "light", "dark"];

const LABELS: Record<Theme, string> = {
  system: "Theme: follows the system",
  light: "Theme: light",
  dark: "Theme: dark",
};

/** The theme a click on the button chooses: system, then light, then dark, then the system again. */
export function nextTheme(theme: Theme): Theme {
  return ORDER[(ORDER.indexOf(theme) + 1) % ORDER.length];
}

/** The button's accessible name. */
export function themeLabel(theme: Theme): string {
  return LABELS[theme];
}

/** The button's tooltip. */
export function themeTooltip(theme: Theme): string {
  return `${LABELS[theme]} (click to change)`;
}

/** The root element's `data-theme`: the theme's name, or none to follow the system. */
export function themeAttribute(theme: Theme): string | null {
  return theme === "system" ? null : theme;
}
