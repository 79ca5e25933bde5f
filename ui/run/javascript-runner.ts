// The message handling of the `javascript` flavor's worker, apart from the Worker
// itself so that it runs (and is tested) anywhere.
//
// The worker keeps the text of the latest request that carried one, because the
// page sends the text only when it changes. The analysis core is loaded on the
// first request: it names the web engine (whose name decides whether searches are
// timed for give-ups) and it owns the replacement escapes.

import type { Core } from "../core/core";
import { runJavaScriptFlavor } from "./javascript-run";
import type { RunRequest, RunResult } from "./protocol";

/** The part of the core this runner calls. */
export type CoreValues = Pick<Core, "value">;

export interface JavaScriptRunnerDeps {
  /** Loads the analysis core; called again after a failed load. */
  loadCore: () => Promise<CoreValues>;
  /** The user-agent string of the environment the worker runs in. */
  userAgent: string;
  /** The clock for the runs, in milliseconds. */
  now?: () => number;
  /** How many matches are listed. */
  maxMatches?: number;
}

export interface JavaScriptRunner {
  /** Answers one request; never rejects (every failure becomes `ok: false`). */
  handle(request: RunRequest): Promise<RunResult>;
}

interface Prepared {
  core: CoreValues;
  detectGiveUp: boolean;
}

export function createJavaScriptRunner(deps: JavaScriptRunnerDeps): JavaScriptRunner {
  let cachedText = "";
  let prepared: Promise<Prepared> | null = null;
  // Requests are answered in arrival order, even while the first one waits for the core.
  let queue: Promise<unknown> = Promise.resolve();

  const prepare = (): Promise<Prepared> => {
    if (prepared === null) {
      const attempt = deps.loadCore().then((core) => ({
        core,
        // Only JavaScriptCore gives up silently; timing searches elsewhere would only
        // cost time and risk false alarms.
        detectGiveUp:
          core.value("webEngineName", { userAgent: deps.userAgent }) === "JavaScriptCore",
      }));
      prepared = attempt;
      attempt.catch(() => {
        if (prepared === attempt) prepared = null;
      });
    }
    return prepared;
  };

  const run = async (request: RunRequest): Promise<RunResult> => {
    const { id } = request;
    if (request.text !== undefined) cachedText = request.text;
    const text = cachedText;
    try {
      if (request.flavor !== "javascript") {
        return {
          id,
          ok: false,
          error: `The JavaScript worker can’t run the “${request.flavor}” flavor; only JavaScript’s own regex runs here.`,
        };
      }
      const { core, detectGiveUp } = await prepare();
      const answer = runJavaScriptFlavor(request, text, {
        now: deps.now,
        maxMatches: deps.maxMatches,
        detectGiveUp,
        scanEscapes: (template) => core.value("replacementEscapes", { text: template }),
      });
      return { id, ...answer };
    } catch (error) {
      return { id, ok: false, error: error instanceof Error ? error.message : String(error) };
    }
  };

  return {
    handle(request) {
      const result = queue.then(() => run(request));
      queue = result;
      return result;
    },
  };
}
