// The core as the page loads it: core.wasm from the WebAssembly build, through
// the same instantiation and UTF-16 copying that the page uses.
import { beforeAll, describe, expect, it } from "vitest";
import type { Core } from "./core";
import { testCore } from "./test-core";

describe("core.wasm", () => {
  let core: Core;
  beforeAll(async () => {
    core = await testCore();
  });

  it("answers the catalogue", () => {
    const catalogue = core.value("catalogue", {});
    expect(catalogue.flavors).toHaveLength(32);
    expect(catalogue.menuOrder).toHaveLength(32);
    expect(catalogue.menuOrder.at(-1)).toBe("vbscript");
    const pomskyRust = catalogue.flavors.find((f) => f.id === "pomsky-rust");
    const rust = catalogue.flavors.find((f) => f.id === "rust");
    expect(pomskyRust?.runFlavor).toBe("rust");
    expect(pomskyRust?.flags).toEqual(rust?.flags);
    expect(catalogue.flavors.find((f) => f.id === "cpp-awk")?.family).toEqual([
      "cpp-ecmascript",
      "cpp-basic",
      "cpp-extended",
      "cpp-awk",
      "cpp-grep",
      "cpp-egrep",
    ]);
  });

  it("answers effectiveFlags in the flavor's order", () => {
    expect(core.value("effectiveFlags", { flavor: "pcre2", selected: "Jgi" })).toBe("giJ");
    expect(core.value("effectiveFlags", { flavor: "posix-ere", selected: "gimsx" })).toBe("gim");
  });

  it("keeps a lone surrogate through decodeReplacementEscapes", () => {
    const lone = "\ud800";
    const decoded = core.value("decodeReplacementEscapes", { text: `a${lone}\\t\\u{1F600}\\udc00` });
    expect(decoded).toBe(`a${lone}\t\u{1F600}\udc00`);
    expect([...decoded].map((c) => c.codePointAt(0))).toEqual([0x61, 0xd800, 0x09, 0x1f600, 0xdc00]);
  });

  it("refuses a bad request with a message instead of throwing", () => {
    expect(core.callByName("noSuchFunction")).toEqual({ ok: false, error: "The core has no function “noSuchFunction”." });
    expect(core.call("effectiveFlags", { flavor: "PCRE2", selected: "g" })).toEqual({
      ok: false,
      error: "“PCRE2” is not a flavor id.",
    });
  });

  it.each([
    ["\\xff", "\u00ff"],
    ["\\xFF", "\u00ff"],
    ["\\x0a", "\n"],
    ["\\x6f\\x41", "oA"],
    ["\\u{1f600}", "\u{1f600}"],
    ["\\uabcf", "\uabcf"],
    ["\\uABCF", "\uabcf"],
  ])("reads the hex digits of %s at the ends of their ranges", (text, decoded) => {
    expect(core.value("decodeReplacementEscapes", { text })).toBe(decoded);
  });

  it("carries a long text both ways", () => {
    const text = "\\n".repeat(300_000) + "\ud800";
    const decoded = core.value("decodeReplacementEscapes", { text });
    expect(decoded.length).toBe(300_001);
    expect(decoded.endsWith("\n\ud800")).toBe(true);
  });
});
