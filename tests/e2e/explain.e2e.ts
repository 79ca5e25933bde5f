// The Explain tab in Chromium against quilvex-serve: rows linked to the
// pattern (hover, click, the active row, drag to move or copy), folding, the
// replacement's tree, the view switch, Pomsky's heading, the commented copy.
import AxeBuilder from "@axe-core/playwright";
import { expect, type Locator, type Page, test } from "@playwright/test";
import { fill } from "./editors";

const tree = (page: Page) => page.locator("#explain-tree");
const row = (page: Page, label: string | RegExp) =>
  tree(page).locator(".tree-row", { has: page.locator(".tree-label", { hasText: label }) }).first();
const patternText = (page: Page) => page.locator("#pattern-editor .cm-content");

/** An element's tooltip: its title, or where the page's tooltips keep it once shown. */
function tooltip(locator: Locator): Promise<string> {
  return locator.evaluate((element) => element.getAttribute("title") ?? element.getAttribute("data-tooltip") ?? "");
}

/** The pattern editor's selection, as the editor holds it. */
function selection(page: Page): Promise<string> {
  return page.evaluate(() => getSelection()?.toString() ?? "");
}

async function dropOn(source: Locator, target: Locator, half: "upper" | "lower") {
  // The tree is drawn again after each edit: wait for the rows of this one.
  await expect(source).toBeVisible();
  await expect(target).toBeVisible();
  const box = await target.boundingBox();
  if (!box) throw new Error("the target row isn't shown");
  await source.dragTo(target, { targetPosition: { x: box.width / 2, y: half === "upper" ? 3 : box.height - 3 } });
}

test.beforeEach(async ({ page }) => {
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.goto("/");
  await expect(page.locator("#status")).toContainText("ms");
});

test("hovering a row marks its part of the pattern, clicking selects it, and the caret marks its row", async ({ page }) => {
  await fill(page, "pattern", "(a|b)c");
  const b = row(page, "Match the character “b” literally (case sensitive)");
  await b.hover();
  await expect(page.locator("#pattern-editor .rx-hover")).toHaveText("b");
  await row(page, "Capturing group 1").hover();
  await expect(page.locator("#pattern-editor .rx-hover")).toHaveText("(a|b)");
  // Leaving the tree takes the mark away.
  await page.locator("#text-editor").hover();
  await expect(page.locator("#pattern-editor .rx-hover")).toHaveCount(0);

  await row(page, "Match either of these alternatives").click();
  await expect(patternText(page)).toBeFocused();
  expect(await selection(page)).toBe("a|b");
  await expect(tree(page).locator(".tree-row.active .tree-label")).toHaveText("Match either of these alternatives");

  // A caret inside b marks the innermost row that holds it.
  await page.keyboard.press("Home");
  for (let i = 0; i < 3; i++) await page.keyboard.press("ArrowRight");
  await expect(tree(page).locator(".tree-row.active")).toHaveCount(1);
  await expect(tree(page).locator(".tree-row.active .tree-label")).toHaveText("Match the character “b” literally (case sensitive)");
});

test("a row folds and opens, keeps its folding while its own text stays, and Expand all opens every branch", async ({ page }) => {
  await fill(page, "pattern", "(ab|c)d");
  const group = row(page, "Capturing group 1");
  const toggle = group.locator(".tree-toggle");
  expect(await tooltip(toggle)).toBe("Fold (Alt+-click for the whole branch)");
  await expect(group).toHaveAttribute("aria-expanded", "true");
  await toggle.click();
  await expect(group).toHaveAttribute("aria-expanded", "false");
  await expect(toggle).toHaveText("▸");
  expect(await tooltip(toggle)).toBe("Open (Alt+-click for the whole branch)");
  // Folded: a count of the rows inside, which are not built.
  await expect(group.locator(".tree-count")).toHaveText(" (5)");
  await expect(row(page, "Alternative 1")).toHaveCount(0);

  // Editing elsewhere keeps the fold; editing the group's own text forgets it.
  await fill(page, "pattern", "(ab|c)de");
  await expect(row(page, "Capturing group 1")).toHaveAttribute("aria-expanded", "false");
  await fill(page, "pattern", "(abc|c)de");
  await expect(row(page, "Capturing group 1")).toHaveAttribute("aria-expanded", "true");

  // Alt-click folds the whole branch; Expand all opens it again.
  await row(page, "Capturing group 1").locator(".tree-toggle").click({ modifiers: ["Alt"] });
  await row(page, "Capturing group 1").locator(".tree-toggle").click();
  await expect(row(page, "Match either of these alternatives")).toHaveAttribute("aria-expanded", "false");
  await page.locator("#tree-expand").click();
  await expect(tree(page).locator('.tree-row[aria-expanded="false"]')).toHaveCount(0);
  await page.locator("#tree-collapse").click();
  await expect(tree(page).locator('.tree-row[aria-expanded="true"]')).toHaveCount(0);
});

test("the tree works from the keyboard: arrows move and fold, Enter selects", async ({ page }) => {
  await fill(page, "pattern", "(ab)c");
  const group = row(page, "Capturing group 1");
  // One row is in the tab order.
  await expect(tree(page).locator('.tree-row[tabindex="0"]')).toHaveCount(1);
  await group.focus();
  await expect(page.locator("#pattern-editor .rx-hover")).toHaveText("(ab)");
  await page.keyboard.press("ArrowLeft");
  await expect(group).toHaveAttribute("aria-expanded", "false");
  await expect(group).toBeFocused();
  await page.keyboard.press("ArrowRight");
  await expect(group).toHaveAttribute("aria-expanded", "true");
  await page.keyboard.press("ArrowDown");
  await expect(row(page, "Match the characters “ab”")).toBeFocused();
  await page.keyboard.press("ArrowLeft");
  await expect(group).toBeFocused();
  await page.keyboard.press("End");
  await expect(row(page, "Match the character “c”")).toBeFocused();
  await page.keyboard.press("Enter");
  await expect(patternText(page)).toBeFocused();
  expect(await selection(page)).toBe("c");
});

test("a large tree opens with its deeper branches folded, each with its count", async ({ page }) => {
  // 135 copies of three nested groups, six rows each.
  await fill(page, "pattern", "(?:a(?:b(?:c)))".repeat(135));
  await expect(tree(page).locator("ul.tree > li")).toHaveCount(135);
  const first = tree(page).locator("ul.tree > li").first();
  await expect(first.locator(":scope > .tree-row")).toHaveAttribute("aria-expanded", "true");
  await expect(first.locator(':scope > ul > li > .tree-row[aria-expanded="true"]')).toHaveCount(1);
  const depth2 = first.locator(':scope > ul > li > ul > li > .tree-row[aria-expanded="false"]');
  await expect(depth2).toHaveCount(1);
  await expect(depth2.locator(".tree-count")).toHaveText(" (1)");
  await page.locator("#tree-expand").click();
  await expect(tree(page).locator('.tree-row[aria-expanded="false"]')).toHaveCount(0);
  // Remembered as open: a re-render keeps them so.
  await fill(page, "pattern", "(?:a(?:b(?:c)))".repeat(135) + "x");
  await expect(tree(page).locator("ul.tree > li")).toHaveCount(136);
  await expect(tree(page).locator('.tree-row[aria-expanded="false"]')).toHaveCount(0);
});

test("dragging a row moves its part, and with Ctrl copies it", async ({ page }) => {
  await fill(page, "pattern", "a+b");
  const quantifier = tree(page).locator('.tree-row[data-badge="quantifier"]');
  await dropOn(quantifier, row(page, "Match the character “b” literally (case sensitive)"), "lower");
  await expect(patternText(page)).toHaveText("ab+");
  expect(await selection(page)).toBe("+");

  await fill(page, "pattern", "a+b");
  await page.keyboard.down("Control");
  await dropOn(tree(page).locator('.tree-row[data-badge="quantifier"]'), row(page, "Match the character “b”"), "lower");
  await page.keyboard.up("Control");
  await expect(patternText(page)).toHaveText("a+b+");

  // A part dropped inside itself changes nothing; one dropped before another moves there.
  await fill(page, "pattern", "(xy)z");
  await dropOn(row(page, "Capturing group 1"), row(page, "Match the characters “xy”"), "lower");
  await expect(patternText(page)).toHaveText("(xy)z");
  await dropOn(row(page, "Match the character “z”"), row(page, "Capturing group 1"), "upper");
  await expect(patternText(page)).toHaveText("z(xy)");
});

test("a row dropped on the pattern's text moves its part there", async ({ page }) => {
  await fill(page, "pattern", "abc(de)");
  const line = page.locator("#pattern-editor .cm-line");
  const box = await line.boundingBox();
  if (!box) throw new Error("no line");
  // At the line's very start: the part goes before "abc".
  await row(page, "Capturing group 1").dragTo(line, { targetPosition: { x: 1, y: box.height / 2 } });
  await expect(patternText(page)).toHaveText("(de)abc");
  expect(await selection(page)).toBe("(de)");
});

test("in Replace mode the replacement has a tree of its own, linked to its editor", async ({ page }) => {
  await expect(page.locator("#explain-pattern-heading")).toBeHidden();
  await expect(page.locator("#explain-replacement-section")).toBeHidden();
  await page.locator("#replace-toggle").click();
  await expect(page.locator("#explain-pattern-heading")).toHaveText("Pattern");
  const replacement = page.locator("#explain-replacement-section");
  await expect(replacement.locator("h3")).toHaveText("Replacement");
  await expect(replacement.locator(".tree-label")).toHaveText(["Insert nothing: each match is deleted"]);

  await fill(page, "pattern", "(f)(o)");
  await fill(page, "replace", "<$3$1>");
  await expect(replacement.locator(".tree-label")).toHaveText([
    "Insert “<” literally",
    "There is no group 3, so this inserts “$3” literally",
    "Insert the text captured by group 1",
    "Insert “>” literally",
  ]);
  await expect(replacement.locator(".tree-row.warn")).toHaveCount(1);
  // Its rows can't be dragged, and hovering marks the replacement's text.
  await expect(replacement.locator(".tree-row[draggable=true]")).toHaveCount(0);
  await replacement.locator(".tree-row").nth(2).hover();
  await expect(page.locator("#replace-editor .rx-hover")).toHaveText("$1");
  await expect(page.locator("#pattern-editor .rx-hover")).toHaveCount(0);
});

test("the view switch shows the tree or the diagram, and is kept", async ({ page }) => {
  const asTree = page.locator("#explain-as-tree");
  const asDiagram = page.locator("#explain-as-diagram");
  await expect(asTree).toHaveAttribute("aria-checked", "true");
  expect(await tooltip(asTree)).toBe("Every part in plain English, as a tree");
  await asDiagram.click();
  await expect(asDiagram).toHaveAttribute("aria-checked", "true");
  await expect(tree(page)).toBeHidden();
  await expect(page.locator("#explain-diagram svg.rr")).toBeVisible();
  await expect(page.locator("#tree-expand")).toBeHidden();
  await expect
    .poll(() => page.evaluate(() => localStorage.getItem("quilvex:v1") ?? ""))
    .toContain('"explainAs":"diagram"');
  await page.reload();
  await expect(page.locator("#explain-as-diagram")).toHaveAttribute("aria-checked", "true");
  await page.locator("#explain-as-tree").click();
  await expect(tree(page).locator(".tree-row").first()).toBeVisible();
});

test("the tab explains only while it is shown, and catches up when shown again", async ({ page }) => {
  await fill(page, "pattern", "x");
  await expect(tree(page).locator(".tree-label")).toHaveText(["Match the character “x” literally (case sensitive)"]);
  await page.locator("#tab-matches").click();
  await fill(page, "pattern", "y");
  await expect(tree(page).locator(".tree-label")).toHaveText(["Match the character “x” literally (case sensitive)"]);
  await page.locator("#tab-explain").click();
  await expect(tree(page).locator(".tree-label")).toHaveText(["Match the character “y” literally (case sensitive)"]);
  await fill(page, "pattern", "");
  await expect(tree(page).locator(".tree-empty")).toHaveText("Type a pattern, or build one with Insert token.");
});

test("a pattern over 2,000 characters is explained once typing pauses", async ({ page }) => {
  const long = "ab".repeat(1_001);
  await fill(page, "pattern", long);
  const label = tree(page).locator(".tree-label");
  await expect(label).toHaveText([`Match the characters “${long}” literally (case sensitive)`]);
  await patternText(page).press("End");
  // When the next keystroke lands, and when the tree is next rebuilt, by the page's clock.
  await page.evaluate(() => {
    const times = ((window as unknown as { times: { typed: number; drawn: number } }).times = { typed: 0, drawn: 0 });
    document.addEventListener("keydown", () => (times.typed = performance.now()), { capture: true, once: true });
    new MutationObserver(() => (times.drawn ||= performance.now())).observe(document.querySelector("#explain-tree")!, {
      childList: true,
      subtree: true,
    });
  });
  await page.keyboard.type("c");
  await expect(label).toHaveText([`Match the characters “${long}c” literally (case sensitive)`]);
  const wait = await page.evaluate(() => {
    const { times } = window as unknown as { times: { typed: number; drawn: number } };
    return times.drawn - times.typed;
  });
  expect(wait).toBeGreaterThanOrEqual(240);
});

test("Copy as commented pattern is offered for flavors with free spacing and copies one part per line", async ({ page, context }) => {
  await context.grantPermissions(["clipboard-read", "clipboard-write"]);
  const copy = page.locator("#explain-copy-commented");
  await expect(copy).toBeHidden();
  await page.locator("#flavor").selectOption({ value: "pcre2" });
  await expect(copy).toBeVisible();
  await fill(page, "pattern", "a b[ #]");
  await copy.click();
  await expect(page.locator(".toast")).toHaveText("Copied the pattern with a comment on every part.");
  const copied = await page.evaluate(() => navigator.clipboard.readText());
  expect(copied.split("\n")).toEqual([
    "(?x)    # Whitespace and # comments ignored from here on (free spacing)",
    "a\\ b    # Match the characters “a b” literally (case sensitive)",
    "[\\ \\#]  # Match a single character from the list below",
  ]);
});

test("a Pomsky pattern shows the regex it compiles to, and its rows leave the editor alone", async ({ page, context }) => {
  await context.grantPermissions(["clipboard-read", "clipboard-write"]);
  await page.locator("#flavor").selectOption({ value: "pomsky-pcre2" });
  await page.locator("#dialect").selectOption({ value: "pomsky-javascript" });
  await fill(page, "pattern", "'ab'+");
  const heading = page.locator(".explain-pomsky");
  await expect(heading.locator(".explain-pomsky-label")).toHaveText(
    "Pomsky compiles it to this JavaScript regex, explained below:",
    { timeout: 20_000 },
  );
  await expect(heading.locator("code")).toHaveText("(?:ab)+");
  await heading.locator("button").click();
  await expect(heading.locator("button")).toHaveText("Copied");
  expect(await page.evaluate(() => navigator.clipboard.readText())).toBe("(?:ab)+");
  await row(page, "Non-capturing group").hover();
  await expect(page.locator("#pattern-editor .rx-hover")).toHaveCount(0);
  await row(page, "Non-capturing group").click();
  expect(await selection(page)).toBe("");

  await fill(page, "pattern", "'ab");
  await expect(heading.locator(".explain-pomsky-label")).toHaveText("Pomsky can’t compile this to JavaScript yet: see the pattern.");
  await expect(heading.locator("code")).toBeHidden();
});

test("no serious accessibility faults in the Explain tab, in either theme", async ({ page }) => {
  // One check for each row marked active, in both themes.
  test.setTimeout(120_000);
  await page.locator("#replace-toggle").click();
  await fill(page, "pattern", "^(?<y>\\d+)(?!x)[^ab]*?|\\1++");
  await fill(page, "replace", "$<y>-$9");
  await row(page, "Named capturing group").locator(".tree-toggle").click();
  // Rows of every colour marked active in turn: the mark must leave their badges readable.
  const rows = tree(page).locator(".tree-row");
  const count = await rows.count();
  for (const theme of ["light", "dark"]) {
    await page.evaluate((t) => document.documentElement.setAttribute("data-theme", t), theme);
    for (let i = 0; i < count; i++) {
      await rows.nth(i).locator(".tree-label").click();
      const results = await new AxeBuilder({ page }).include("#panel-explain").analyze();
      const serious = results.violations.filter((v) => v.impact === "serious" || v.impact === "critical");
      expect(serious.map((v) => `${theme}, row ${i}: ${v.id}: ${v.nodes.map((n) => n.target).join(", ")}`)).toEqual([]);
    }
  }
});
