import { describe, expect, it } from "vitest";
import { testCore } from "../core/test-core";
import { createJavaScriptRunner, type CoreValues, type JavaScriptRunnerDeps } from "./javascript-runner";
import type { RunRequest, RunResult } from "./protocol";

/**
 * A stand-in for the analysis core that names the web engine as told and knows no
 * escapes; the handler's own behaviour does not depend on more.
 */
function namingCore(engine: string | null): CoreValues {
  return {
    value<T>(fn: string): T {
      if (fn === "webEngineName") return engine as T;
      if (fn === "replacementEscapes") return [] as T;
      throw new Error(`unexpected core call ${fn}`);
    },
  };
}

function runner(overrides: Partial<JavaScriptRunnerDeps> = {}) {
  return createJavaScriptRunner({
    loadCore: () => Promise.resolve(namingCore("V8")),
    userAgent: "test",
    ...overrides,
  });
}

function request(fields: Partial<RunRequest> & { id: number }): RunRequest {
  return { flavor: "javascript", source: "a", flags: "g", ...fields };
}

const starts = (result: RunResult) => (result.ok ? result.matches.map((m) => m.start) : result.error);

describe("the JavaScript worker's handler", () => {
  it("searches the text of the latest request that carried one", async () => {
    const handler = runner();
    expect(starts(await handler.handle(request({ id: 1, source: "^$" })))).toEqual([0]);
    expect(starts(await handler.handle(request({ id: 2, text: "banana" })))).toEqual([1, 3, 5]);
    expect(starts(await handler.handle(request({ id: 3, source: "n" })))).toEqual([2, 4]);
    expect(starts(await handler.handle(request({ id: 4, text: "" })))).toEqual([]);
  });

  it("answers requests in arrival order, each on the text current when it arrived", async () => {
    const handler = runner();
    const answers = await Promise.all([
      handler.handle(request({ id: 1, text: "aa" })),
      handler.handle(request({ id: 2, text: "a" })),
      handler.handle(request({ id: 3 })),
    ]);
    expect(answers.map((a) => [a.id, starts(a)])).toEqual([
      [1, [0, 1]],
      [2, [0]],
      [3, [0]],
    ]);
  });

  it.each([
    {
      what: "a syntax error",
      fields: { source: "(" },
      error: "Invalid regular expression: /(/g: Unterminated group",
    },
    {
      what: "a replaced text over the limit",
      fields: { source: "(?:)", text: "t".repeat(40000), replacement: "r".repeat(2000) },
      error:
        "The replaced text would be over 64 million characters, so it isn’t made. " +
        "Try a pattern that can’t match empty text, or a shorter replacement.",
    },
    {
      what: "another flavor",
      fields: { flavor: "pcre2" },
      error: "The JavaScript worker can’t run the “pcre2” flavor; only JavaScript’s own regex runs here.",
    },
  ])("answers $what with ok false and the request's id", async ({ fields, error }) => {
    expect(await runner().handle(request({ id: 7, text: "a", ...fields }))).toEqual({ id: 7, ok: false, error });
  });

  it("loads the core once, and again after a failed load", async () => {
    let loads = 0;
    const handler = runner({
      loadCore: () => {
        loads++;
        return loads === 1
          ? Promise.reject(new Error("Couldn’t load the analysis core (404)"))
          : Promise.resolve(namingCore("V8"));
      },
    });
    expect(await handler.handle(request({ id: 1, text: "a" }))).toEqual({
      id: 1,
      ok: false,
      error: "Couldn’t load the analysis core (404)",
    });
    // The text of a failed request is kept all the same.
    expect(starts(await handler.handle(request({ id: 2 })))).toEqual([0]);
    expect(starts(await handler.handle(request({ id: 3 })))).toEqual([0]);
    expect(loads).toBe(2);
  });

  it.each([
    { engine: "JavaScriptCore", gaveUp: true },
    { engine: "V8", gaveUp: false },
    { engine: null, gaveUp: false },
  ])("times searches for give-ups only on $engine", async ({ engine, gaveUp }) => {
    let time = 0;
    const handler = runner({ loadCore: () => Promise.resolve(namingCore(engine)), now: () => (time += 400) });
    const result = await handler.handle(request({ id: 1, source: "x", text: "abc" }));
    expect(result).toMatchObject({ ok: true, matches: [] });
    expect(result.ok && result.mayHaveGivenUp === true).toBe(gaveUp);
  });

  it("honours an injected match cap", async () => {
    const result = await runner({ maxMatches: 2 }).handle(request({ id: 1, text: "aaaa" }));
    expect(result.ok && [result.matches.length, result.truncated]).toEqual([2, true]);
  });
});

describe("the JavaScript worker's handler with the real core", () => {
  const safari =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 14_5) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.5 Safari/605.1.15";
  const chrome =
    "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/126.0.0.0 Safari/537.36";

  it.each([
    { agent: "Safari", userAgent: safari, gaveUp: true },
    { agent: "Chrome", userAgent: chrome, gaveUp: false },
  ])("names the engine from the user agent of $agent", async ({ userAgent, gaveUp }) => {
    let time = 0;
    const handler = createJavaScriptRunner({ loadCore: testCore, userAgent, now: () => (time += 400) });
    const result = await handler.handle(request({ id: 1, source: "x", text: "abc" }));
    expect(result).toMatchObject({ ok: true, matches: [] });
    expect(result.ok && result.mayHaveGivenUp === true).toBe(gaveUp);
  });

  it("reads replacement escapes through the core", async () => {
    const handler = createJavaScriptRunner({ loadCore: testCore, userAgent: "" });
    const result = await handler.handle(
      request({ id: 1, source: "b", text: "abc", replacement: "\\t$&\\x24&", replacementEscapes: true }),
    );
    expect(result).toMatchObject({ ok: true, replaced: { text: "a\tb$&c", spans: [{ start: 1, end: 5 }], count: 1 } });
  });
});
