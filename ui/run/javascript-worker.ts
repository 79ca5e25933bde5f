// The Web Worker that runs the `javascript` flavor on the web engine's own regex.
// The page's worker client sends it `javascript` requests only.

import { loadCore } from "../core/core";
import { createJavaScriptRunner } from "./javascript-runner";
import type { RunRequest } from "./protocol";

const scope = self as unknown as DedicatedWorkerGlobalScope;
const runner = createJavaScriptRunner({ loadCore: () => loadCore(), userAgent: navigator.userAgent });

scope.onmessage = (event: MessageEvent<RunRequest>) => {
  void runner.handle(event.data).then((result) => scope.postMessage(result));
};
