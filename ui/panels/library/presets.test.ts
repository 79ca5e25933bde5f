// The presets in the engine they are written for: each compiles in V8's
// regex with its flags, its tests are judged as the Tests tab judges them
// (each string searched on its own), and its sample shows what it is for.
import { describe, expect, it } from "vitest";
import { readEntry } from "./model";
import { PRESETS } from "./presets";

const searcher = (pattern: string, flags: string) => new RegExp(pattern, flags.replace(/[gy]/g, ""));
const matchesIn = (pattern: string, flags: string, text: string) =>
  Array.from(text.matchAll(new RegExp(pattern, flags.includes("g") ? flags : `${flags}g`)), (m) => m[0]);
const preset = (slug: string) => PRESETS.find((entry) => entry.id === `preset:${slug}`)!;

describe("the presets", () => {
  it("are valid entries with unique ids, in their categories' order", () => {
    expect(new Set(PRESETS.map((entry) => entry.id)).size).toBe(PRESETS.length);
    for (const entry of PRESETS) expect(readEntry(entry, (value) => value === "javascript")).toEqual(entry);
    const categories = PRESETS.map((entry) => entry.category).filter((c, i, all) => all.indexOf(c) === i);
    expect(categories).toEqual(["Validation", "Dates and numbers", "Text cleanup", "Logs and identifiers", "Code and markup"]);
    expect(PRESETS.map((entry) => entry.id.slice("preset:".length))).toEqual([
      "email", "email-rfc5322", "url", "ipv4", "uuid", "hex-color", "phone-e164", "personnummer", "semver", "mac-address",
      "iso-date", "time-24h", "decimal", "iso-timestamp",
      "duplicate-words", "trailing-whitespace", "repeated-spaces", "blank-lines", "split-camel-case", "line-endings-lf",
      "git-commit", "log-level", "code-marker",
      "quoted-string", "html-tag", "markdown-link", "line-comment",
    ]);
  });

  it.each(PRESETS.filter((entry) => entry.tests).map((entry) => [entry.id, entry] as const))("%s passes its own tests", (_, entry) => {
    const regex = searcher(entry.pattern, entry.flags);
    for (const text of entry.tests!.match) expect(regex.test(text), `should match ${JSON.stringify(text)}`).toBe(true);
    for (const text of entry.tests!.noMatch) expect(regex.test(text), `should not match ${JSON.stringify(text)}`).toBe(false);
  });

  it.each([
    ["email", ["alice@example.com", "bob+news@example.org", "carol.smith@mail.example.net"]],
    ["url", ["https://example.com/docs/page?id=42", "http://localhost:8080/app"]],
    ["ipv4", ["192.168.1.1", "10.0.0.255", "8.8.8.8"]],
    ["uuid", ["3f2504e0-4f89-41d3-9a0c-0305e82c3301"]],
    ["hex-color", ["#fff", "#1d1b26", "#3b6cf680"]],
    ["phone-e164", ["+46701234567", "+14155552671"]],
    ["decimal", ["42", "-3.14", "+0.5", "1000"]],
    ["duplicate-words", ["is is", "the the"]],
    ["git-commit", ["4a7d1ed414474e4033ac29ccb8653d9b", "9fceb02"]],
    ["code-marker", ["TODO:", "FIXME(ana):", "HACK"]],
    ["quoted-string", ['"hello"', '"she said \\"hi\\" twice"', '"C:\\\\temp"']],
    ["html-tag", ['<p class="note">', "<em>", "</em>", "<br/>", "</p>", '<my-widget data-id="7">', "</my-widget>"]],
    // Naive, as its description says: the address in the string is cut too.
    ["line-comment", ["// the most we try", "// a whole-line comment", '//example.com";']],
  ])("%s finds in its sample what it is for", (slug, found) => {
    const entry = preset(slug);
    expect(matchesIn(entry.pattern, entry.flags, entry.sample!)).toEqual(found);
  });

  it.each([
    ["iso-date", "Released 01/10/2026, patched 15/10/2026.\n2026-13-01 is not a date."],
    ["duplicate-words", "This is a test of the backreference.\nThe theory is fine."],
    ["trailing-whitespace", "first line\nsecond line\nclean line"],
    ["repeated-spaces", "Too many spaces here."],
    ["blank-lines", "one\ntwo\nthree"],
    ["split-camel-case", "parse Http Response\nuser Id2 Name"],
    ["markdown-link", 'Read <a href="https://docs.example.com/start">the docs</a> or <a href="mailto:help@example.com">write to us</a>.'],
  ])("%s rewrites its sample", (slug, replaced) => {
    const entry = preset(slug);
    expect(entry.sample!.replace(new RegExp(entry.pattern, entry.flags), entry.replacement!)).toBe(replaced);
  });

  it("turns every line ending into LF, with the escapes switch on", () => {
    const entry = preset("line-endings-lf");
    expect(entry.replacementEscapes).toBe(true);
    expect(entry.sample!.replace(new RegExp(entry.pattern, entry.flags), "\n")).toBe("Windows line\nOld Mac line\nUnix line\n");
  });

  it("reads the whole address grammar: the nine well-formed lines of its sample and none of the four malformed", () => {
    const entry = preset("email-rfc5322");
    const sample = entry.sample!.split("\n");
    expect(sample).toHaveLength(13);
    const regex = searcher(entry.pattern, entry.flags);
    expect(sample.map((line) => regex.test(line))).toEqual([...Array(9).fill(true), ...Array(4).fill(false)]);
    expect(matchesIn(entry.pattern, entry.flags, entry.sample!)).toEqual(sample.slice(0, 9));
    // Pieces of the grammar the sample doesn't show.
    expect(regex.test("a(outer (inner) comment)@example.com")).toBe(true);
    expect(regex.test('"unclosed@example.com')).toBe(false);
    expect(regex.test("<angle@example.com>")).toBe(true);
  });
});
