// The colour variables of the page's style sheet: the dark theme is written
// twice (chosen, and followed from the system), and a colour added to the
// light theme without a dark value would show light colours in the dark.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";

const sheet = readFileSync(join(__dirname, "..", "..", "..", "assets", "style.css"), "utf8");

/** The custom properties declared in the block that opens at `selector`. */
function declarations(selector: string): Map<string, string> {
  const at = sheet.indexOf(`${selector} {`);
  if (at < 0) throw new Error(`No block ${selector}`);
  const body = sheet.slice(at + selector.length + 2, sheet.indexOf("}", at));
  const found = new Map<string, string>();
  for (const match of body.replace(/\/\*[\s\S]*?\*\//g, "").matchAll(/(--[\w-]+)\s*:\s*([^;]+);/g)) {
    found.set(match[1], match[2].trim());
  }
  return found;
}

const isColour = (value: string) => /^(#[0-9a-f]{3,8}|rgba?\(|hsla?\()/i.test(value);

describe("colour variables", () => {
  const light = declarations(":root");
  const chosenDark = declarations(':root[data-theme="dark"]');
  const systemDark = declarations(':root:not([data-theme="light"])');

  it("gives the chosen dark theme and the system's dark mode the same colours", () => {
    expect(Object.fromEntries(systemDark)).toEqual(Object.fromEntries(chosenDark));
  });

  it("has a dark value for every colour of the light theme, and nothing the light theme lacks", () => {
    const lightColours = [...light].filter(([, value]) => isColour(value)).map(([name]) => name);
    expect(lightColours.filter((name) => !chosenDark.has(name))).toEqual([]);
    expect([...chosenDark.keys()].filter((name) => !light.has(name))).toEqual([]);
  });
});
