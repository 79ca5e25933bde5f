// The Web Worker that runs the `javascript` flavor on the web engine's own regex.
// The page's worker client sends it `javascript` requests only.

import { loadCore } from "../core/core";
import { createJavaScriptRunner } from "./javascript-runner";
import { packMatches } from "./packed-matches";
import type { RunRequest } from "./protocol";

const scope = self as unknown as DedicatedWorkerGlobalScope;
const runner = createJavaScriptRunner({ loadCore: () => loadCore(), userAgent: navigator.userAgent });

scope.onmessage = (event: MessageEvent<RunRequest>) => {
  void runner.handle(event.data).then((result) => {
    if (!result.ok) {
      scope.postMessage(result);
      return;
    }
    // The matches travel as one transferred buffer; the client unpacks them.
    const { matches, ...rest } = result;
    const packed = packMatches(matches);
    scope.postMessage({ ...rest, packedMatches: packed }, [packed.data.buffer]);
  });
};
