import { deflateRawSync } from "node:zlib";
import { describe, expect, it } from "vitest";
import type { WorkspaceSnapshot } from "../model/project";
import { base64UrlDecode, base64UrlEncode, inflateRaw } from "./codec";
import { decodeShareLink, encodeShareLink, fragmentOf, INFLATED_LIMIT, shareBase, LOCAL_PAGE } from "./link";

const FLAVORS = new Set(["javascript", "pcre2", "python", "java", "pomsky-rust"]);
const isFlavorId = (value: unknown) => typeof value === "string" && FLAVORS.has(value);
const BASE = "https://example.com/quilvex/";

/** The fragment of a link made from raw bytes, as a damaged or hand-made link would carry. */
const fragmentFromBytes = (bytes: Uint8Array) => `#v1.${base64UrlEncode(deflateRawSync(bytes))}`;
const fragmentFromJson = (value: unknown) => fragmentFromBytes(new TextEncoder().encode(JSON.stringify(value)));

async function payloadObject(link: string): Promise<unknown> {
  const bytes = base64UrlDecode(link.slice(link.indexOf("#v1.") + 4));
  const inflated = await inflateRaw(bytes!, INFLATED_LIMIT);
  return JSON.parse(new TextDecoder().decode(inflated!));
}

describe("URL-safe Base64", () => {
  it.each([
    ["", ""],
    ["f", "Zg"],
    ["fo", "Zm8"],
    ["foo", "Zm9v"],
    ["\u00ff\u00fe\u00fd", "w7_DvsO9"],
  ])("%j encodes as %j and back", (text, encoded) => {
    const bytes = new TextEncoder().encode(text);
    expect(base64UrlEncode(bytes)).toBe(encoded);
    expect(Array.from(base64UrlDecode(encoded)!)).toEqual(Array.from(bytes));
  });

  it("round-trips every byte value", () => {
    const bytes = Uint8Array.from({ length: 1000 }, (_, index) => (index * 7) & 255);
    expect(Array.from(base64UrlDecode(base64UrlEncode(bytes))!)).toEqual(Array.from(bytes));
  });

  it.each(["Zm9v=", "Zm+v", "Zm/v", "Zm9vZ", "Zm 9v", "Zm9é"])("refuses %j", (text) => {
    expect(base64UrlDecode(text)).toBeNull();
  });
});

describe("decodeShareLink refuses damaged links", () => {
  const good = { p: "a+", f: "g" };
  const goodFragment = fragmentFromJson(good);
  const goodPayload = goodFragment.slice(4);
  const bomb = new Uint8Array(60_000_000).fill(0x20);
  bomb.set(new TextEncoder().encode('{"p":"'), 0);

  it.each([
    ["the empty text", ""],
    ["a lone #", "#"],
    ["no prefix", goodPayload],
    ["the wrong version", `#v2.${goodPayload}`],
    ["an upper-case prefix", `#V1.${goodPayload}`],
    ["an empty payload", "#v1."],
    ["bad Base64", `#v1.${goodPayload.slice(0, 4)}*${goodPayload.slice(5)}`],
    ["standard Base64's padding", `#v1.${goodPayload}==`],
    ["truncated deflate", `#v1.${base64UrlEncode(deflateRawSync(new TextEncoder().encode(JSON.stringify({ p: "x".repeat(5000), f: "g" }))).subarray(0, 20))}`],
    ["bytes that aren't deflate", `#v1.${base64UrlEncode(Uint8Array.of(0xff, 0xff, 0xff, 0xff))}`],
    ["zlib's header in front", `#v1.${base64UrlEncode(Uint8Array.of(0x78, 0x9c, ...deflateRawSync(Buffer.from(JSON.stringify(good)))))}`],
    ["a fragment over 2,000,000 characters", `#v1.${"A".repeat(2_000_000)}`],
    ["JSON that isn't JSON", fragmentFromBytes(new TextEncoder().encode("{p:1}"))],
    ["bytes that aren't UTF-8", fragmentFromBytes(Uint8Array.of(0x22, 0xc3, 0x28, 0x22))],
    ["a list", fragmentFromJson([good])],
    ["no pattern", fragmentFromJson({ f: "g" })],
    ["no flags", fragmentFromJson({ p: "a" })],
    ["a numeric pattern", fragmentFromJson({ p: 1, f: "g" })],
    ["a pattern over 200,000 characters", fragmentFromJson({ p: "a".repeat(200_001), f: "g" })],
    ["flags over 20 characters", fragmentFromJson({ p: "a", f: "g".repeat(21) })],
    ["an unknown flavor", fragmentFromJson({ p: "a", f: "g", l: "klingon" })],
    ["a flavor that isn't text", fragmentFromJson({ p: "a", f: "g", l: 3 })],
    ["an engine that isn't text", fragmentFromJson({ p: "a", f: "g", j: true })],
    ["a replacement over 200,000 characters", fragmentFromJson({ p: "a", f: "g", r: "b".repeat(200_001) })],
    ["escapes that aren't 1", fragmentFromJson({ p: "a", f: "g", r: "b", e: true })],
    ["a text over 5,000,000 characters", fragmentFromJson({ p: "a", f: "g", t: "t".repeat(5_000_001) })],
    ["tests that aren't lists of text", fragmentFromJson({ p: "a", f: "g", m: ["x", 1], n: [] })],
    ["should-match strings without the others", fragmentFromJson({ p: "a", f: "g", m: ["x"] })],
    ["details without tests", fragmentFromJson({ p: "a", f: "g", d: [{ whole: true }] })],
    ["a chain step that isn't one", fragmentFromJson({ p: "a", f: "g", s: [{ kind: "replace", pattern: "a", flags: "g", replacement: "b" }, { kind: "x" }] })],
    ["steps that aren't a list", fragmentFromJson({ p: "a", f: "g", s: {} })],
    ["JSON inflating past 4,000,000 bytes", fragmentFromBytes(new TextEncoder().encode(JSON.stringify({ p: "a", f: "g", t: "x".repeat(4_000_000) })))],
    ["a bomb of 60,000,000 bytes", fragmentFromBytes(bomb)],
  ])("%s", async (_, fragment) => {
    expect(await decodeShareLink(fragment, isFlavorId)).toBeNull();
  });

  it("reads the good link these are made from", async () => {
    expect(await decodeShareLink(goodFragment, isFlavorId)).toEqual({
      workspace: { flavor: "javascript", pattern: "a+", flags: "g" },
      engine: null,
    });
  });

  it("stops inflating a bomb once past the limit", async () => {
    let most = 0;
    const inflated = await inflateRaw(deflateRawSync(bomb), INFLATED_LIMIT, (bytes) => (most = Math.max(most, bytes)));
    expect(inflated).toBeNull();
    expect(most).toBeGreaterThan(INFLATED_LIMIT);
    // One chunk past the limit at most, nowhere near the 60,000,000 bytes the bomb holds.
    expect(most).toBeLessThan(INFLATED_LIMIT + 1_048_576);
  });
});

describe("share links round-trip", () => {
  const workspaces: [string, WorkspaceSnapshot][] = [
    ["the smallest", { flavor: "javascript", pattern: "a+", flags: "g" }],
    ["empty fields", { flavor: "pcre2", pattern: "", flags: "", replacement: "", text: "" }],
    ["non-ASCII", { flavor: "python", pattern: "(?P<ö>[ä-ü]+)😀", flags: "gi", replacement: "«\\g<ö>»", text: "Grüße, 𝔘𝔫𝔦𝔠𝔬𝔡𝔢 und 日本語\n" }],
    ["lone surrogates", { flavor: "javascript", pattern: "\ud800|\udfff", flags: "gu", text: "a\ud800b\udc00", replacement: "\udbff", replacementEscapes: true }],
    [
      "tests with details, and chain steps",
      {
        flavor: "java",
        pattern: "(\\d+)-(?<b>\\w)",
        flags: "g",
        tests: { match: ["1-a", "", "\ud83d"], noMatch: ["", "x"], details: [{ whole: true, groups: { b: "a", "1": "1" } }, null, { found: "é" }] },
        pipeline: [
          { kind: "replace", pattern: "a", flags: "g", replacement: "\\n", replacementEscapes: true },
          { kind: "extract", pattern: "", flags: "", replacement: "", off: true },
        ],
      },
    ],
    ["tests without details", { flavor: "pomsky-rust", pattern: "'a'+", flags: "", tests: { match: [], noMatch: ["b"] } }],
  ];

  it.each(workspaces)("%s", async (_, workspace) => {
    const link = await encodeShareLink(workspace, null, BASE);
    expect(link.startsWith(`${BASE}#v1.`)).toBe(true);
    expect(link.slice(BASE.length)).toMatch(/^#v1\.[A-Za-z0-9_-]+$/);
    expect(await decodeShareLink(fragmentOf(link), isFlavorId)).toEqual({ workspace, engine: null });
  });

  it("opens a link wherever it was made: only the fragment is read", async () => {
    const link = await encodeShareLink({ flavor: "javascript", pattern: "x", flags: "" }, null, "https://elsewhere.example/a?b=c");
    expect(fragmentOf(link).startsWith("#v1.")).toBe(true);
    expect(await decodeShareLink(fragmentOf(link), isFlavorId)).not.toBeNull();
    expect(await decodeShareLink(fragmentOf(link).slice(1), isFlavorId)).not.toBeNull();
  });

  it("writes a javascript workspace as p, f and j, in that order", async () => {
    const link = await encodeShareLink({ flavor: "javascript", pattern: "a+", flags: "g" }, "JavaScriptCore", BASE);
    expect(JSON.stringify(await payloadObject(link))).toBe('{"p":"a+","f":"g","j":"JavaScriptCore"}');
    expect(await decodeShareLink(fragmentOf(link), isFlavorId)).toEqual({
      workspace: { flavor: "javascript", pattern: "a+", flags: "g" },
      engine: "JavaScriptCore",
    });
  });

  it("names the flavor instead of the engine for other flavors, and writes every key in order", async () => {
    const link = await encodeShareLink(
      {
        flavor: "pcre2",
        pattern: "b",
        flags: "i",
        replacement: "c",
        replacementEscapes: true,
        text: "t",
        tests: { match: ["b"], noMatch: ["x"], details: [{ whole: true }] },
        pipeline: [{ kind: "extract", pattern: "b", flags: "", replacement: "$0" }],
      },
      "V8",
      BASE,
    );
    expect(Object.keys((await payloadObject(link)) as object)).toEqual(["p", "f", "l", "r", "e", "t", "m", "n", "d", "s"]);
  });

  it("ignores an engine it doesn't know, and unknown keys", async () => {
    const decoded = await decodeShareLink(fragmentFromJson({ p: "a", f: "g", j: "Nitro", z: 1 }), isFlavorId);
    expect(decoded).toEqual({ workspace: { flavor: "javascript", pattern: "a", flags: "g" }, engine: null });
  });
});

describe("fragmentOf and shareBase", () => {
  it.each([
    ["https://x.example/#v1.abc", "#v1.abc"],
    ["#v1.abc", "#v1.abc"],
    ["v1.abc", "v1.abc"],
    ["a#b#c", "#b#c"],
  ])("%j gives %j", (input, fragment) => expect(fragmentOf(input)).toBe(fragment));

  it("uses the page's own address in a browser, the local page in the desktop app without a build setting", () => {
    expect(shareBase(false, "http://127.0.0.1:7811/?x=1#v1.old")).toBe("http://127.0.0.1:7811/?x=1");
    expect(shareBase(true, "quilvex://localhost/")).toBe(LOCAL_PAGE);
  });
});
