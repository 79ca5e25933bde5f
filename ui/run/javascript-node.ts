// The javascript flavor on the command line: the page's own run code (the
// same runner the Web Worker uses, with its limits, messages and the core's
// replacement escapes) in node's V8, as a helper of quilvex-worker.
//
// It speaks the worker helpers' frames on standard input and output: each a
// 4-byte little-endian length and that many bytes of UTF-8. The first frame
// out is the version that runs ("20.20.2"); then each request frame, a run
// as JSON (`{source, flags, text?, replacement?, replacementEscapes?,
// tests?}`; a request without `text` runs on the text of the last one that
// had it), is answered by one frame, its RunResult as JSON without an id.
import { readFileSync } from "node:fs";
import { instantiateCore } from "../core/core";
import { createJavaScriptRunner } from "./javascript-runner";
import type { RunRequest } from "./protocol";

const core = instantiateCore(readFileSync(new URL("./core.wasm", import.meta.url)));
const runner = createJavaScriptRunner({ loadCore: () => core, userAgent: `node/${process.versions.node}` });

function writeFrame(text: string): void {
  const payload = Buffer.from(text, "utf8");
  const header = Buffer.alloc(4);
  header.writeUInt32LE(payload.length, 0);
  process.stdout.write(Buffer.concat([header, payload]));
}

let pending: Buffer = Buffer.alloc(0);
let id = 0;
process.stdin.on("data", (chunk: Buffer) => {
  pending = pending.length === 0 ? chunk : Buffer.concat([pending, chunk]);
  while (pending.length >= 4) {
    const length = pending.readUInt32LE(0);
    if (pending.length < 4 + length) break;
    const request = JSON.parse(pending.subarray(4, 4 + length).toString("utf8")) as Omit<RunRequest, "id" | "flavor">;
    pending = pending.subarray(4 + length);
    // Answered in order: the runner queues its requests.
    void runner.handle({ ...request, id: ++id, flavor: "javascript" }).then(({ id: _id, ...answer }) => writeFrame(JSON.stringify(answer)));
  }
});
process.stdin.on("end", () => process.exit(0));
writeFrame(process.versions.node);
