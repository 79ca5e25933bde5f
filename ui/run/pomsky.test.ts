import { describe, expect, it } from "vitest";
import type { PomskyCompiled, PomskyRequest } from "./protocol";
import {
  LOADING_POMSKY,
  POMSKY_FAILED,
  PomskyCompiler,
  pomskyDiagnostics,
  pomskyEngineError,
  pomskyMarks,
  pomskyRun,
  pomskyStep,
} from "./pomsky";
import type { BackendEvents } from "./worker-client";

/** A native worker that keeps what it is asked and answers when told. */
function fakeNative() {
  const made: { events: BackendEvents; posted: PomskyRequest[]; terminated: boolean }[] = [];
  const factory = (events: BackendEvents) => {
    const backend = { events, posted: [] as PomskyRequest[], terminated: false };
    made.push(backend);
    return {
      post: (request: unknown) => backend.posted.push(request as PomskyRequest),
      terminate: () => (backend.terminated = true),
    };
  };
  return { made, factory };
}

const compiled = (regex: string): PomskyCompiled => ({ regex, diagnostics: [] });

describe("PomskyCompiler", () => {
  it("asks once per expression and target, and answers from what came back", () => {
    const native = fakeNative();
    let changes = 0;
    const compiler = new PomskyCompiler(native.factory, () => changes++);
    expect(compiler.loaded).toBe(false);
    expect(compiler.lookup("'a'+", "rust")).toBeNull();
    expect(compiler.lookup("'a'+", "rust")).toBeNull();
    expect(native.made).toHaveLength(1);
    expect(native.made[0].posted).toEqual([{ id: 1, pomsky: "'a'+", target: "rust" }]);

    native.made[0].events.message({ id: 1, pomsky: compiled("a+") });
    expect(changes).toBe(1);
    expect(compiler.loaded).toBe(true);
    expect(compiler.lookup("'a'+", "rust")).toEqual(compiled("a+"));
    // Another target is another question.
    expect(compiler.lookup("'a'+", "python")).toBeNull();
    expect(native.made[0].posted[1]).toEqual({ id: 2, pomsky: "'a'+", target: "python" });
  });

  it("drops an answer to a question that was asked again differently", () => {
    const native = fakeNative();
    let changes = 0;
    const compiler = new PomskyCompiler(native.factory, () => changes++);
    compiler.lookup("'a'", "rust");
    compiler.lookup("'ab'", "rust");
    native.made[0].events.message({ id: 1, pomsky: compiled("a") });
    expect(changes).toBe(0);
    expect(compiler.loaded).toBe(false);
    native.made[0].events.message({ id: 2, pomsky: compiled("ab") });
    expect(compiler.lookup("'ab'", "rust")).toEqual(compiled("ab"));
  });

  it("turns a refusal into one error over the whole expression", () => {
    const native = fakeNative();
    const compiler = new PomskyCompiler(native.factory, () => {});
    compiler.lookup("'abc'", "go");
    native.made[0].events.message({ id: 1, pomsky: null, error: "Pomsky doesn’t compile to go" });
    expect(compiler.lookup("'abc'", "go")).toEqual({
      regex: null,
      diagnostics: [{ error: true, message: "Pomsky doesn’t compile to go", help: null, start: 0, end: 5 }],
    });
  });

  it("answers a worker that fails with its message and asks a fresh one next", () => {
    const native = fakeNative();
    const compiler = new PomskyCompiler(native.factory, () => {});
    compiler.lookup("'a'", "rust");
    native.made[0].events.error("the worker process ended (status 9)");
    expect(native.made[0].terminated).toBe(true);
    expect(compiler.lookup("'a'", "rust")?.diagnostics[0].message).toBe("The worker process ended (status 9)");
    compiler.lookup("'b'", "rust");
    expect(native.made).toHaveLength(2);
    expect(native.made[1].posted).toEqual([{ id: 2, pomsky: "'b'", target: "rust" }]);
  });
});

describe("the Pomsky run and its marks", () => {
  it("says Loading Pomsky… until the compiler has answered", () => {
    expect(pomskyDiagnostics(false, null)).toEqual([
      { error: true, message: LOADING_POMSKY, help: null, start: 0, end: 0 },
    ]);
    expect(pomskyDiagnostics(true, null)).toEqual([]);
  });

  it("runs the regex in the target's engine, with u for JavaScript unless u or v is on", () => {
    const cases: [string, string, string][] = [
      ["javascript", "g", "gu"],
      ["javascript", "gv", "gv"],
      ["javascript", "gu", "gu"],
      ["rust", "gi", "gi"],
    ];
    for (const [target, flags, expected] of cases) {
      expect(pomskyRun(target, compiled("a"), flags)).toEqual({ flavor: target, source: "a", flags: expected });
    }
    expect(pomskyRun("pcre2", { regex: null, diagnostics: [] }, "g").source).toBe("");
  });

  it("clips each diagnostic into the pattern and adds the help", () => {
    const marks = pomskyMarks(
      [
        { error: true, message: "Unknown variable `x`", help: "Perhaps you meant `y`", start: 5, end: 6 },
        { error: false, message: "Deprecated", help: null, start: 9, end: 9 },
        { error: true, message: LOADING_POMSKY, help: null, start: 0, end: 0 },
        { error: true, message: "Over the end", help: null, start: 2, end: 40 },
      ],
      6,
    );
    expect(marks).toEqual([
      { severity: "error", message: "Unknown variable `x`. Perhaps you meant `y`", start: 5, end: 6 },
      { severity: "warning", message: "Deprecated", start: 5, end: 6 },
      { severity: "error", message: LOADING_POMSKY, start: 0, end: 1 },
      { severity: "error", message: "Over the end", start: 2, end: 6 },
    ]);
    expect(pomskyEngineError(marks.slice(1))).toBe(LOADING_POMSKY);
    expect(pomskyEngineError(marks.slice(1, 2))).toBe(POMSKY_FAILED);
  });
});

describe("pomskyStep", () => {
  it("says Loading Pomsky… first, then waits for each new answer, then runs or fails", () => {
    const native = fakeNative();
    const compiler = new PomskyCompiler(native.factory, () => {});
    expect(pomskyStep(compiler, "'a'", "javascript", "g")).toEqual({
      kind: "failed",
      error: LOADING_POMSKY,
      marks: [{ severity: "error", message: LOADING_POMSKY, start: 0, end: 1 }],
    });
    native.made[0].events.message({ id: 1, pomsky: compiled("a") });
    expect(pomskyStep(compiler, "'a'", "javascript", "g")).toEqual({
      kind: "run",
      run: { flavor: "javascript", source: "a", flags: "gu" },
      marks: [],
    });

    expect(pomskyStep(compiler, "'a' | x", "javascript", "g")).toEqual({ kind: "wait" });
    native.made[0].events.message({
      id: 2,
      pomsky: {
        regex: null,
        diagnostics: [{ error: true, message: "Variable doesn't exist", help: null, start: 6, end: 7 }],
      },
    });
    expect(pomskyStep(compiler, "'a' | x", "javascript", "g")).toEqual({
      kind: "failed",
      error: "Variable doesn't exist",
      marks: [{ severity: "error", message: "Variable doesn't exist", start: 6, end: 7 }],
    });
  });

  it("runs an empty pattern as an empty source without asking", () => {
    const native = fakeNative();
    const compiler = new PomskyCompiler(native.factory, () => {});
    expect(pomskyStep(compiler, "", "rust", "g")).toEqual({
      kind: "run",
      run: { flavor: "rust", source: "", flags: "g" },
      marks: [],
    });
    expect(native.made).toHaveLength(0);
  });
});
