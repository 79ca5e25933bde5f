import { Text } from "@codemirror/state";
import { describe, expect, it } from "vitest";
import type { GroupEntry } from "../../analysis/pattern";
import type { MatchSpan, Span } from "../../run/protocol";
import {
  badgeText,
  copyText,
  detailsItem,
  groupsRow,
  lineRanges,
  linesLayout,
  listedGroups,
  type MatchesUpdate,
  noteText,
  positionLabel,
  ROW_LIMIT,
  shownView,
  stepTarget,
  valueItem,
} from "./model";

/** The matches JavaScript's own regex finds, as a run lists them (at most `limit`). */
function run(source: string, text: string, limit = 20_000): MatchesUpdate {
  const pattern = new RegExp(source, "dg");
  const matches: MatchSpan[] = [];
  let truncated = false;
  for (const found of text.matchAll(pattern)) {
    if (matches.length === limit) {
      truncated = true;
      break;
    }
    const indices = found.indices!;
    const names = Object.entries(indices.groups ?? {});
    const groups = [];
    for (let index = 1; index < indices.length; index++) {
      const span = indices[index];
      if (!span) continue;
      const name = names.find(([, value]) => value === span)?.[0];
      groups.push({ index, start: span[0], end: span[1], ...(name ? { name } : {}) });
    }
    matches.push({ start: indices[0][0], end: indices[0][1], groups });
  }
  const count = new RegExp(`${source}|`).exec("")!.length - 1;
  const groupNames = Object.keys(new RegExp(`${source}|`).exec("")!.groups ?? {});
  const groups: GroupEntry[] = Array.from({ length: count }, (_, i) => ({ number: i + 1 }));
  // Named groups in these fixtures come first, in order.
  groupNames.forEach((name, i) => (groups[i].name = name));
  return { matches, truncated, failed: false, doc: Text.of(text.split("\n")), groups };
}

const all = <T>(update: MatchesUpdate, item: (update: MatchesUpdate, index: number) => T) =>
  update.matches.map((_, index) => item(update, index));

describe("the views of one run", () => {
  it("shows a* on “baa” as two empty matches around “aa”", () => {
    const update = run("a*", "baa");
    expect(all(update, valueItem).map((item) => item.text)).toEqual(["empty match", "aa", "empty match"]);
    expect(all(update, detailsItem).map((item) => item.range)).toEqual(["0–0", "1–3", "3–3"]);
    expect(badgeText(update.matches.length, update.truncated)).toBe("3");
    expect(noteText(update, 3, 3, "matches")).toBe("");
  });

  it("says “No matches.” only when the run didn’t fail, and leaves the badge off", () => {
    const none = run("x", "baa");
    expect(badgeText(0, false)).toBeNull();
    expect(noteText(none, 0, 0, "matches")).toBe("No matches.");
    expect(noteText({ ...none, failed: true }, 0, 0, "matches")).toBe("");
  });

  it("counts a truncated run with a plus sign and says how much of it is listed", () => {
    const update = run("\\d", "1234567890".repeat(2_001), 20_000);
    expect(update.truncated).toBe(true);
    expect(badgeText(update.matches.length, update.truncated)).toBe("20000+");
    expect(noteText(update, ROW_LIMIT, update.matches.length, "matches")).toBe("Showing the first 500 of 20000+ matches.");
    const lines = run("\\d", "1\n".repeat(700));
    const layout = linesLayout(lines);
    expect([layout.shown, layout.total]).toEqual([500, 700]);
    expect(noteText(lines, layout.shown, layout.total, "lines")).toBe("Showing the first 500 of 700 lines.");
  });

  it("cuts long texts with “…”, a table cell keeping the whole text as its tooltip", () => {
    const long = "a".repeat(130);
    const update = run("(a+)", long);
    expect(detailsItem(update, 0).text).toBe(`${"a".repeat(120)}…`);
    expect(detailsItem(update, 0).groups[0].text).toBe(`${"a".repeat(120)}…`);
    const row = groupsRow(update, 0);
    expect(row.groups[0]).toEqual({ text: `${"a".repeat(60)}…`, title: long, missing: false });
    expect(groupsRow(run("(b)", "b"), 0).groups[0].title).toBeNull();
    const line = linesLayout(run("x", `x${"y".repeat(1_200)}`)).rows[0];
    expect(line.kind === "line" && [line.text.length, line.more]).toEqual([1_000, true]);
  });

  it("labels groups by name, else number, and shows “–” for a group that took no part", () => {
    const update = run("(?<key>\\w+)=(\\d+)?", "a=1 b=");
    expect(detailsItem(update, 0).groups.map((g) => [g.label, g.colour, g.text])).toEqual([
      ["key", "g1", "a"],
      ["2", "g2", "1"],
    ]);
    expect(groupsRow(update, 1).groups.map((cell) => cell.text)).toEqual(["b", "–"]);
  });

  it("lists the run’s groups when the pattern’s reading has none, and the reading’s otherwise", () => {
    const update = run("(?<key>a)|(b)", "ab");
    expect(listedGroups([], update.matches)).toEqual([{ number: 1, name: "key" }, { number: 2 }]);
    expect(listedGroups([{ number: 1 }], update.matches)).toEqual([{ number: 1 }]);
    expect(listedGroups([], run("a", "a").matches)).toEqual([]);
  });

  it("shows Groups as Details while the pattern has no groups, keeping the stored choice", () => {
    expect(shownView("groups", [])).toBe("details");
    expect(shownView("groups", [{ number: 1 }])).toBe("groups");
    expect(shownView("lines", [])).toBe("lines");
  });
});

describe("Lines", () => {
  const text = Array.from({ length: 8 }, (_, i) => `line ${i + 1}`).join("\n");
  const onLines = (...numbers: number[]) => `line (?:${numbers.join("|")})\\b`;
  const shape = (update: MatchesUpdate) =>
    linesLayout(update).rows.map((row) => (row.kind === "gap" ? "⋯" : row.number));

  it.each([
    ["lines 3 and 4 make one range", onLines(3, 4), [{ from: 3, to: 4 }], [3, 4]],
    ["lines 3 and 6 make two, with a gap row", onLines(3, 6), [{ from: 3, to: 3 }, { from: 6, to: 6 }], [3, "⋯", 6]],
    ["lines 3 and 5 don’t touch", onLines(3, 5), [{ from: 3, to: 3 }, { from: 5, to: 5 }], [3, "⋯", 5]],
    ["a match over lines 2–4 and one on 5", "2\\nline 3\\nline 4|line 5", [{ from: 2, to: 5 }], [2, 3, 4, 5]],
    // A match that ends with a line break ends on that line.
    ["a match ending in a line break", "line 2\\n", [{ from: 2, to: 2 }], [2]],
    ["an empty match counts on its line", "(?=line 7)", [{ from: 7, to: 7 }], [7]],
  ])("%s", (_name, source, ranges, rows) => {
    const update = run(source, text);
    expect(lineRanges(update.doc, update.matches)).toEqual(ranges);
    expect(shape(update)).toEqual(rows);
  });

  it("marks each match on a line by its index, an empty one as a point, and a click goes to the first", () => {
    const update = run("o|(?=l)|\\d", "foo 1\nno");
    const [first, second] = linesLayout(update).rows;
    expect(first).toMatchObject({
      kind: "line",
      text: "foo 1",
      match: 0,
      marks: [
        { from: 1, to: 2, className: "m m-a" },
        { from: 2, to: 3, className: "m m-b" },
        { from: 4, to: 5, className: "m m-a" },
      ],
    });
    expect(second).toMatchObject({ kind: "line", number: 2, match: 3, marks: [{ from: 1, to: 2, className: "m m-b" }] });
    expect(linesLayout(run("(?=l)", "x\nl")).rows[0]).toMatchObject({ marks: [{ from: 0, to: 0, className: "m-empty" }] });
  });

  it("stops after the 500th line row, with no gap row after it", () => {
    // Every other line matches: 400 ranges of one line each, 799 rows to draw them all.
    const fixed = run("m", Array.from({ length: 1_200 }, (_, i) => (i % 2 ? "-" : "m")).join("\n"));
    const { rows, shown, total } = linesLayout(fixed);
    expect([shown, total]).toEqual([500, 600]);
    expect(rows.at(-1)?.kind).toBe("line");
    expect(rows.filter((row) => row.kind === "gap")).toHaveLength(499);
  });
});

describe("Copy", () => {
  const update = run("(?<key>\\w+)=(\\d+)?", "a=1\tx b=\nc=2\n");

  it.each([
    ["details", "a=1\n  key: a\n  2: 1\nb=\n  key: b\nc=2\n  key: c\n  2: 2"],
    ["values", "a=1\nb=\nc=2"],
    ["lines", "a=1\tx b=\nc=2"],
    ["groups", "Match\tkey\t2\na=1\ta\t1\nb=\tb\t\nc=2\tc\t2"],
  ] as const)("copies every match in the %s form", (view, expected) => {
    expect(copyText(update, view)).toBe(expected);
  });

  it("flattens tabs and line breaks inside a Groups value", () => {
    expect(copyText(run("(a\\tb\\r?\\n?c)", "a\tb\nc"), "groups")).toBe("Match\t1\na b c\ta b c");
  });

  it("copies the Details form from a stored Groups choice while the pattern has no groups", () => {
    const plain = run("b|a", "ab");
    expect(copyText(plain, "groups")).toBe(copyText(plain, "details"));
    expect(copyText(plain, "groups")).toBe("a\nb");
  });

  it("copies all of a long run, not only the rows drawn", () => {
    const long = run("\\d", "7".repeat(2_000));
    expect(copyText(long, "values").split("\n")).toHaveLength(2_000);
  });
});

describe("stepping through matches", () => {
  // Matches at 0–1, 4–6, 9–9 (empty) and 12–13.
  const spans: Span[] = [
    { start: 0, end: 1 },
    { start: 4, end: 6 },
    { start: 9, end: 9 },
    { start: 12, end: 13 },
  ];
  const positions = { count: spans.length, at: (i: number) => spans[i] };
  const at = (start: number, end = start): Span => ({ start, end });

  it.each([
    ["next from a caret at a match’s start selects that match", null, at(4), 1, 1, false],
    ["next from a caret inside a match goes to the following one", null, at(5), 1, 2, false],
    ["next from a selection starting at a match goes past it", null, at(4, 5), 1, 2, false],
    ["next from the current match, still selected", 1, at(4, 6), 1, 2, false],
    ["next after an empty current match doesn’t stay on it", 2, at(9), 1, 3, false],
    ["next after the last match starts over at the first", 3, at(12, 13), 1, 0, true],
    ["next from a caret past the last match starts over", null, at(20), 1, 0, true],
    ["previous goes to the last match starting before the selection", null, at(9), -1, 1, false],
    ["previous from the current match", 1, at(4, 6), -1, 0, false],
    ["previous before the first match starts over at the last", null, at(0), -1, 3, true],
    ["a current match no longer selected counts for nothing", 3, at(5), 1, 2, false],
  ] as const)("%s", (_name, current, selection, direction, index, wrapped) => {
    expect(stepTarget(positions, current, selection, direction)).toEqual({ index, wrapped });
  });

  it("goes nowhere without matches", () => {
    expect(stepTarget({ count: 0, at: () => at(0) }, null, at(0), 1)).toBeNull();
  });

  it("labels the position from 1, with the wrap mark only while it shows", () => {
    expect(positionLabel({ index: 0, wrapped: true }, 4, true)).toBe("1 of 4 ↺");
    expect(positionLabel({ index: 0, wrapped: true }, 4, false)).toBe("1 of 4");
    expect(positionLabel({ index: 2, wrapped: false }, 4, true)).toBe("3 of 4");
    expect(positionLabel(null, 4, true)).toBe("");
  });
});
