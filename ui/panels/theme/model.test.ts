import { describe, expect, it } from "vitest";
import { nextTheme, themeAttribute, themeLabel, themeTooltip } from "./model";

describe("theme button", () => {
  it("cycles system → light → dark → system", () => {
    expect([nextTheme("system"), nextTheme("light"), nextTheme("dark")]).toEqual(["light", "dark", "system"]);
  });

  it.each([
    ["system", "Theme: follows the system", null],
    ["light", "Theme: light", "light"],
    ["dark", "Theme: dark", "dark"],
  ] as const)("names %s as “%s” and marks the root with %j", (theme, label, attribute) => {
    expect(themeLabel(theme)).toBe(label);
    expect(themeTooltip(theme)).toBe(`${label} (click to change)`);
    expect(themeAttribute(theme)).toBe(attribute);
  });
});
