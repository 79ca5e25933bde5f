// qvx runs javascript with the page's own run code in node: on a table of
// patterns, flags, texts and replacements it answers what the page answers
// in Chromium.
import { execFileSync } from "node:child_process";
import { expect, type Page, test } from "@playwright/test";
import { fill } from "./editors";

interface Case {
  name: string;
  pattern: string;
  flags: string;
  text: string;
  replacement: string;
  escapes?: boolean;
}

const cases: Case[] = [
  { name: "named groups", pattern: "(?<y>o+)", flags: "g", text: "foo boo", replacement: "[$<y>]" },
  { name: "the match and the text around it", pattern: "-", flags: "g", text: "a-b-c", replacement: "[$`|$&|$']" },
  { name: "$10 with one group", pattern: "(a)", flags: "g", text: "a.a", replacement: "$10" },
  { name: "i, m and s", pattern: "^b.c$", flags: "gims", text: "x\nB\nc\nb-c", replacement: "<$&>" },
  { name: "u over surrogate pairs", pattern: ".", flags: "gu", text: "😀a😀", replacement: "[$&]" },
  { name: "without u, halves", pattern: ".", flags: "g", text: "😀a", replacement: "[$&]" },
  { name: "v with a set difference", pattern: "[\\p{L}--[a-z]]", flags: "gv", text: "aBéc", replacement: "<$&>" },
  { name: "y sticks", pattern: "a", flags: "gy", text: "aab", replacement: "x" },
  { name: "the escapes switch", pattern: "b", flags: "g", text: "abc", replacement: "\\t$&\\x41", escapes: true },
  { name: "an empty match in u mode steps over a pair", pattern: "(?:)", flags: "gu", text: "😀x", replacement: "|" },
];

// The replacements mark where each match was; the count says how many.
async function setUp(page: Page, c: Case): Promise<void> {
  await fill(page, "text", c.text);
  await fill(page, "pattern", c.pattern);
  for (const button of await page.locator("#flags button").all()) {
    const letter = (await button.getAttribute("data-flag")) ?? "";
    const pressed = (await button.getAttribute("aria-pressed")) === "true";
    if (pressed !== c.flags.includes(letter)) await button.click();
  }
  await expect(page.locator("#pattern-flags"), c.name).toHaveText(c.flags);
  const escapes = page.locator("#replace-escapes");
  if (((await escapes.getAttribute("aria-pressed")) === "true") !== (c.escapes === true)) await escapes.click();
  await fill(page, "replace", c.replacement);
}

// A status with its time in it may still be the previous run's, so callers
// poll this until the page settles.
async function pageAnswer(page: Page): Promise<{ count: number; replaced: string }> {
  const status = (await page.locator("#status").textContent()) ?? "";
  return {
    count: Number(/^(\d+)/.exec(status)?.[1] ?? NaN),
    replaced: await page.locator("#result-editor .cm-content").evaluate((e) =>
      Array.from(e.querySelectorAll(".cm-line"), (line) => line.textContent ?? "").join("\n"),
    ),
  };
}

test("qvx run --flavor javascript answers as the page does in Chromium", async ({ page }) => {
  test.setTimeout(90_000);
  await page.goto("/");
  await expect(page.locator("#status")).toContainText("ms");
  await page.locator("#replace-toggle").click();
  for (const c of cases) {
    const args = ["run", "--flavor", "javascript", "--flags", c.flags, "--replace", c.replacement];
    if (c.escapes) args.push("--escapes");
    const qvx = JSON.parse(execFileSync("build/bin/qvx", [...args, "--", c.pattern], { input: c.text }).toString());
    const fromQvx = { count: (qvx.matches as unknown[]).length, replaced: qvx.replaced.text as string };
    await setUp(page, c);
    await expect.poll(() => pageAnswer(page), { message: c.name }).toEqual(fromQvx);
  }
});
