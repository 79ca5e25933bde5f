// The Explain tab's rules, with the real core's explanations and quantifier places.
import { describe, expect, it } from "vitest";
import { type ExplainItem, explainPattern } from "../../analysis/explain";
import { quantifierPlaces } from "../../analysis/lint";
import { testCore } from "../../core/test-core";
import {
  acceptsDrop,
  activeRow,
  countRows,
  decodeDragged,
  dragEdit,
  explainTarget,
  foldKey,
  isFolded,
  redrawDelay,
  rememberAll,
  shownGlyph,
  tokenText,
} from "./model";

async function explained(pattern: string, flavor = "javascript", flags = ""): Promise<ExplainItem[]> {
  return explainPattern(await testCore(), flavor, pattern, flags);
}

/** Rows as the tree shows them all open: in document order, parents first. */
function rowsInOrder(items: readonly ExplainItem[]): ExplainItem[] {
  const out: ExplainItem[] = [];
  const stack = [...items].reverse();
  while (stack.length > 0) {
    const item = stack.pop()!;
    out.push(item);
    for (let i = item.children.length - 1; i >= 0; i--) stack.push(item.children[i]);
  }
  return out;
}

describe("the active row", () => {
  it.each([
    // (a|b)c: group, alternation, Alternative 1, a, Alternative 2, b, c.
    ["a caret inside b marks b's own row, the innermost", 3, 3, "Match the character “b” literally (case sensitive)"],
    ["a caret before a is inside the group, the alternation and alternative 1", 1, 1, "Match the character “a” literally (case sensitive)"],
    ["a caret on the closing parenthesis marks the group", 4, 4, "Capturing group 1"],
    ["a caret at the very end marks nothing", 6, 6, null],
    ["a selection of exactly a row's span marks that row, the first such", 1, 4, "Match either of these alternatives"],
    ["a selection no row has exactly marks the innermost that holds it", 1, 3, "Match either of these alternatives"],
    ["a selection across the group's end marks nothing", 3, 6, null],
  ])("%s", async (_name, from, to, label) => {
    const rows = rowsInOrder(await explained("(a|b)c"));
    const index = activeRow(rows, from, to);
    expect(index < 0 ? null : rows[index].label).toBe(label);
  });
});

describe("folding", () => {
  it("opens small trees whole and folds a large one's rows at depth 2 and below", async () => {
    // Each (?:a(?:b(?:c))) has six rows: 134 of them make 804.
    const items = await explained("(?:a(?:b(?:c)))".repeat(134));
    expect(countRows(items)).toBeGreaterThan(400);
    const top = items[0];
    const depth1 = top.children.find((child) => child.children.length > 0)!;
    const depth2 = depth1.children.find((child) => child.children.length > 0)!;
    const remembered = new Map<string, boolean>();
    const large = { large: true };
    expect(isFolded(top, 0, "", remembered, large)).toBe(false);
    expect(isFolded(depth1, 1, "", remembered, large)).toBe(false);
    expect(isFolded(depth2, 2, "", remembered, large)).toBe(true);
    expect(isFolded(depth2, 2, "", remembered, { large: false })).toBe(false);

    rememberAll(items, "", false, remembered);
    expect(isFolded(depth2, 2, "", remembered, large)).toBe(false);
  });

  it("keeps a row's folding while its label and text stay, and forgets it when its text changes", async () => {
    const before = "(ab)x";
    const group = (await explained(before))[0];
    const remembered = new Map([[foldKey(group, before), true]]);
    const elsewhere = "(ab)xyz";
    expect(isFolded((await explained(elsewhere))[0], 0, elsewhere, remembered, { large: false })).toBe(true);
    const own = "(abc)x";
    expect(isFolded((await explained(own))[0], 0, own, remembered, { large: false })).toBe(false);
  });

  it("never folds a row without children", async () => {
    const [literal] = await explained("a");
    expect(isFolded(literal, 5, "a", new Map([[foldKey(literal, "a"), true]]), { large: true })).toBe(false);
  });
});

describe("what a row shows", () => {
  it.each([
    [{ badge: "group", glyph: "(?<>)" }, "(?<>)"],
    [{ badge: "group", glyph: "(*sr:)x" }, "( )"],
    [{ badge: "quantifier", glyph: undefined }, "*"],
    [{ badge: "literal", glyph: "" }, "abc"],
  ] as const)("the badge of %o shows %s", (item, glyph) => {
    expect(shownGlyph(item)).toBe(glyph);
  });

  it("cuts the source text to 40 characters", () => {
    expect(tokenText("x".repeat(40))).toBe("x".repeat(40));
    expect(tokenText("x".repeat(41))).toBe(`${"x".repeat(40)}…`);
  });
});

describe("dragging a row", () => {
  const quantifierOfA = { start: 1, end: 2, quantifier: true };

  it.each([
    ["a quantifier moved after b", "a+b", quantifierOfA, 3, false, "ab+", [2, 3]],
    ["a quantifier copied after b", "a+b", quantifierOfA, 3, true, "a+b+", [3, 4]],
    ["a quantifier replacing another", "a+b*", quantifierOfA, 3, false, "ab+", [2, 3]],
    ["a quantifier onto its own place", "a+b", quantifierOfA, 2, false, null, null],
    ["a quantifier where none can go", "a+^", quantifierOfA, 3, false, null, null],
    ["a quantifier after a group", "a+(bc)", quantifierOfA, 6, false, "a(bc)+", [5, 6]],
    ["a quantifier after a literal repeats its last character", "a?bcd", { start: 1, end: 2, quantifier: true }, 5, false, "abcd?", [4, 5]],
    ["a quantifier into the middle of a literal", "a?bcd", { start: 1, end: 2, quantifier: true }, 3, false, null, null],
    ["a quantifier onto a class's inside", "a+[bc]", { start: 1, end: 2, quantifier: true }, 4, false, null, null],
    ["a quantifier replacing the one of the shorthand that holds the place", "a+\\d*", { start: 1, end: 2, quantifier: true }, 3, false, "a\\d+", [3, 4]],
    ["a part moved before an earlier one", "ab(cd)", { start: 2, end: 6, quantifier: false }, 0, false, "(cd)ab", [0, 4]],
    ["a part moved after a later one", "(cd)ab", { start: 0, end: 4, quantifier: false }, 6, false, "ab(cd)", [2, 6]],
    ["a part copied", "(cd)ab", { start: 0, end: 4, quantifier: false }, 5, true, "(cd)a(cd)b", [5, 9]],
    ["a part copied to its own edge", "(cd)ab", { start: 0, end: 4, quantifier: false }, 4, true, "(cd)(cd)ab", [4, 8]],
    ["a part moved to its own edge", "(cd)ab", { start: 0, end: 4, quantifier: false }, 4, false, null, null],
    ["a part copied inside itself", "(cd)ab", { start: 0, end: 4, quantifier: false }, 2, true, null, null],
    ["an empty part", "(cd)ab", { start: 2, end: 2, quantifier: false }, 5, false, null, null],
  ])("%s", async (_name, source, dragged, position, copy, result, selection) => {
    const edit = dragEdit(source, quantifierPlaces(await testCore(), "javascript", source, ""), dragged, position, copy);
    if (result === null) {
      expect(edit).toBeNull();
      return;
    }
    expect(edit).not.toBeNull();
    let text = source;
    for (const change of [...edit!.changes].sort((a, b) => b.from - a.from)) {
      text = text.slice(0, change.from) + change.insert + text.slice(change.to);
    }
    expect(text).toBe(result);
    expect([edit!.selection.anchor, edit!.selection.head]).toEqual(selection);
  });

  it("takes a drop on a quantifier's row only from a quantifier, and never inside the dragged part", () => {
    const part = { start: 2, end: 6, quantifier: false };
    expect(acceptsDrop(true, part, 8)).toBe(false);
    expect(acceptsDrop(true, { ...part, quantifier: true }, 8)).toBe(true);
    expect(acceptsDrop(false, part, 4)).toBe(false);
    expect(acceptsDrop(false, part, 6)).toBe(true);
  });

  it.each([
    ['{"start":1,"end":2,"quantifier":true}', { start: 1, end: 2, quantifier: true }],
    ['{"start":1,"end":2}', { start: 1, end: 2, quantifier: false }],
    ['{"start":3,"end":2}', null],
    ['{"start":-1,"end":2}', null],
    ['{"start":"1","end":2}', null],
    ["[1,2]", null],
    ["not json", null],
  ])("reads the drag's data %s", (data, dragged) => {
    expect(decodeDragged(data)).toEqual(dragged);
  });
});

describe("what the tab explains, and when", () => {
  it("explains a pattern at once up to 2,000 characters, and longer ones after a pause", () => {
    expect(redrawDelay(2_000)).toBe(0);
    expect(redrawDelay(2_001)).toBe(250);
  });

  it.each([
    ["a plain flavor explains its own pattern", "a+", "pcre2", "i", null, null, { flavor: "pcre2", source: "a+", flags: "i" }],
    ["an empty Pomsky pattern explains nothing", "", "pomsky-java", "", "java", null, { flavor: "java", source: "", flags: "" }],
    ["Pomsky waits for its compiler's answer", "'a'", "pomsky-java", "", "java", null, "waiting"],
    ["an answer for another pattern is waited out", "'a'+", "pomsky-java", "", "java", { source: "'a'", target: "java", regex: "a" }, "waiting"],
    ["the compiled regex with JavaScript's u", "'a'", "pomsky-javascript", "g", "javascript", { source: "'a'", target: "javascript", regex: "a" }, { flavor: "javascript", source: "a", flags: "gu" }],
    ["a pattern Pomsky refused explains nothing", "'a", "pomsky-java", "", "java", { source: "'a", target: "java", regex: null }, { flavor: "java", source: "", flags: "" }],
  ])("%s", (_name, pattern, flavor, flags, target, answer, expected) => {
    const result = explainTarget(pattern, flavor, flags, target, answer);
    expect(result.kind === "waiting" ? "waiting" : result.run).toEqual(expected);
  });
});
