// Pomsky on the page: expressions compiled by the pomsky crate in a native
// worker, and the rules that turn its answer into a run and into marks.
//
// The page never waits for the compiler. `lookup` answers at once with what
// the compiler said about exactly this expression and target, or with null
// after asking it; when the answer comes, `changed` is called and the caller
// looks again. Until the compiler has answered once, the pattern carries the
// one diagnostic "Loading Pomsky…".
import type { Backend, BackendFactory } from "./worker-client";
import type { PomskyCompiled, PomskyDiagnostic } from "./protocol";
import type { PatternMark } from "../analysis/lint";

export const LOADING_POMSKY = "Loading Pomsky…";
export const POMSKY_FAILED = "Pomsky couldn’t compile this";

export class PomskyCompiler {
  private backend: Backend | null = null;
  private nextId = 1;
  /** The latest question; an answer to any other is dropped. */
  private asked: { id: number; source: string; target: string } | null = null;
  private answer: { source: string; target: string; compiled: PomskyCompiled } | null = null;
  private answeredOnce = false;

  constructor(
    private readonly makeBackend: BackendFactory,
    private readonly changed: () => void,
  ) {}

  /** True once the compiler has answered anything: "Loading Pomsky…" is over. */
  get loaded(): boolean {
    return this.answeredOnce;
  }

  /**
   * The compiler's answer for `source` compiled to `target` (a run flavor), or
   * null while it is being asked. Asking again for the same pair sends nothing.
   */
  lookup(source: string, target: string): PomskyCompiled | null {
    if (this.answer && this.answer.source === source && this.answer.target === target) return this.answer.compiled;
    if (this.asked && this.asked.source === source && this.asked.target === target) return null;
    const id = this.nextId++;
    this.asked = { id, source, target };
    this.worker().post({ id, pomsky: source, target });
    return null;
  }

  /** Ends the worker; a later lookup starts a fresh one. */
  terminate(): void {
    this.backend?.terminate();
    this.backend = null;
    this.asked = null;
  }

  private worker(): Backend {
    if (this.backend) return this.backend;
    const backend = this.makeBackend({
      message: (message) => {
        if (!("pomsky" in message) || backend !== this.backend) return;
        const asked = this.asked;
        if (!asked || message.id !== asked.id) return;
        const compiled = message.pomsky ?? wholeError(asked.source, message.error);
        this.settle(asked, compiled);
      },
      // A worker that fails as a whole: the question gets the failure as its
      // answer, and the next question goes to a fresh worker.
      error: (message) => {
        if (backend !== this.backend) return;
        this.backend = null;
        backend.terminate();
        const asked = this.asked;
        if (asked) this.settle(asked, wholeError(asked.source, upperFirst(message || "an unknown error")));
      },
    });
    this.backend = backend;
    return backend;
  }

  private settle(asked: { source: string; target: string }, compiled: PomskyCompiled): void {
    this.asked = null;
    this.answer = { source: asked.source, target: asked.target, compiled };
    this.answeredOnce = true;
    this.changed();
  }
}

function upperFirst(text: string): string {
  return text.charAt(0).toUpperCase() + text.slice(1);
}

/** A failure of the compiler itself: one error over the whole expression. */
function wholeError(source: string, message: string): PomskyCompiled {
  return { regex: null, diagnostics: [{ error: true, message, help: null, start: 0, end: source.length }] };
}

/**
 * The diagnostics of a Pomsky pattern: while the compiler loads, the one
 * error "Loading Pomsky…" at the start; else the compiler's, or none while an
 * answer is awaited.
 */
export function pomskyDiagnostics(loaded: boolean, compiled: PomskyCompiled | null): PomskyDiagnostic[] {
  if (!loaded) return [{ error: true, message: LOADING_POMSKY, help: null, start: 0, end: 0 }];
  return compiled?.diagnostics ?? [];
}

/**
 * The run of a Pomsky flavor: the target's engine, the compiled regex (empty
 * when there is none) and the effective flags, with u added for JavaScript,
 * which Pomsky writes for, unless u or v is on.
 */
export function pomskyRun(
  target: string,
  compiled: PomskyCompiled | null,
  flags: string,
): { flavor: string; source: string; flags: string } {
  const withU = target === "javascript" && !flags.includes("u") && !flags.includes("v");
  return { flavor: target, source: compiled?.regex ?? "", flags: withU ? `${flags}u` : flags };
}

/**
 * Each diagnostic clipped into the pattern, at least one character wide (an
 * empty span at the end marks the last character), with its help.
 */
export function pomskyMarks(diagnostics: PomskyDiagnostic[], patternLength: number): PatternMark[] {
  return diagnostics.map((d) => {
    const start = Math.max(0, Math.min(d.start, patternLength - 1));
    const end = Math.max(Math.min(d.end, patternLength), start + 1);
    return {
      severity: d.error ? "error" : "warning",
      message: d.help ? `${d.message}. ${d.help}` : d.message,
      start,
      end,
    };
  });
}

/** The engine error of a Pomsky pattern that compiled to nothing. */
export function pomskyEngineError(marks: PatternMark[]): string {
  return marks.find((m) => m.severity === "error")?.message ?? POMSKY_FAILED;
}

/** What the run loop does with a Pomsky pattern now. */
export type PomskyStep =
  /** The compiler was asked; its answer calls `changed`, and the caller steps again. */
  | { kind: "wait" }
  /** Nothing to run: `error` is the engine error, `marks` the pattern's diagnostics. */
  | { kind: "failed"; error: string; marks: PatternMark[] }
  /** Run `run` (an empty source for an empty pattern); `marks` are the compiler's warnings. */
  | { kind: "run"; run: { flavor: string; source: string; flags: string }; marks: PatternMark[] };

/**
 * The run triple of a Pomsky flavor, or why there is none: the whole rule
 * for `currentRun` and `scheduleRun`, so the workspace only acts on it.
 * `target` is the flavor's run flavor, `flags` its effective flags.
 */
export function pomskyStep(compiler: PomskyCompiler, pattern: string, target: string, flags: string): PomskyStep {
  if (pattern === "") return { kind: "run", run: pomskyRun(target, null, flags), marks: [] };
  const compiled = compiler.lookup(pattern, target);
  if (!compiler.loaded) {
    const marks = pomskyMarks(pomskyDiagnostics(false, null), pattern.length);
    return { kind: "failed", error: pomskyEngineError(marks), marks };
  }
  if (compiled === null) return { kind: "wait" };
  const marks = pomskyMarks(compiled.diagnostics, pattern.length);
  if (compiled.regex === null) return { kind: "failed", error: pomskyEngineError(marks), marks };
  return { kind: "run", run: pomskyRun(target, compiled, flags), marks };
}
