// The javascript flavor as qvx runs it — the page's run code in node, behind
// a real quilvex-worker — against node's own String.prototype.matchAll and
// replace, on generated patterns.
import { type ChildProcess, spawn } from "node:child_process";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { FLAGS, generate, mulberry32 } from "../testing/javascript-patterns";
import type { MatchSpan, RunResult } from "./protocol";

const WORKER = new URL("../../build/bin/quilvex-worker", import.meta.url).pathname;

/** A worker driven by frames: 4-byte little-endian length, then UTF-8 JSON. */
class Worker {
  private readonly process: ChildProcess;
  private buffered = Buffer.alloc(0);
  private readonly waiting: ((message: unknown) => void)[] = [];

  constructor() {
    this.process = spawn(WORKER, [], { stdio: ["pipe", "pipe", "inherit"] });
    this.process.stdout!.on("data", (chunk: Buffer) => {
      this.buffered = Buffer.concat([this.buffered, chunk]);
      while (this.buffered.length >= 4) {
        const length = this.buffered.readUInt32LE(0);
        if (this.buffered.length < 4 + length) break;
        const message = JSON.parse(this.buffered.subarray(4, 4 + length).toString("utf8"));
        this.buffered = this.buffered.subarray(4 + length);
        this.waiting.shift()?.(message);
      }
    });
  }

  /** Sends a run and resolves with its answer (notices are skipped). */
  async run(request: Record<string, unknown>): Promise<RunResult> {
    const payload = Buffer.from(JSON.stringify(request), "utf8");
    const header = Buffer.alloc(4);
    header.writeUInt32LE(payload.length, 0);
    this.process.stdin!.write(Buffer.concat([header, payload]));
    for (;;) {
      const message = (await new Promise<unknown>((resolve) => this.waiting.push(resolve))) as Record<string, unknown>;
      if ("ok" in message) return message as unknown as RunResult;
    }
  }

  end(): void {
    this.process.kill("SIGKILL");
  }
}

/** What node itself finds: every match with its groups, and the replaced text. */
function nodeAnswer(source: string, flags: string, text: string, replacement: string) {
  const global = new RegExp(source, flags.includes("g") ? flags + "d" : `${flags}gd`);
  const matches: MatchSpan[] = [];
  for (const found of text.matchAll(global)) {
    const indices = found.indices!;
    const names = new Map<number, string>();
    const groupNames = Object.keys(found.indices?.groups ?? {});
    // A named group's number is its position among the groups, in pattern order.
    for (const name of groupNames) {
      const span = found.indices!.groups![name];
      const number = indices.findIndex((s, i) => i > 0 && s === span);
      if (number > 0) names.set(number, name);
    }
    matches.push({
      start: found.index!,
      end: found.index! + found[0].length,
      groups: indices.flatMap((span, index) =>
        index > 0 && span ? [{ index, start: span[0], end: span[1], ...(names.has(index) ? { name: names.get(index) } : {}) }] : [],
      ),
    });
  }
  return { matches, replaced: text.replace(new RegExp(source, flags), replacement) };
}

describe("qvx's javascript against node's own", () => {
  let worker: Worker;
  beforeAll(() => {
    worker = new Worker();
  });
  afterAll(() => worker.end());

  it("finds and replaces as node does on generated patterns", async () => {
    const random = mulberry32(29);
    const text = "ab aB1 é😀\n_-a\ud800b (a) ]";
    const replacement = "<$&|$1|$<n>|$`>";
    let compared = 0;
    let id = 0;
    for (let i = 0; i < 2000; i++) {
      const source = generate(random, 0);
      const flags = "g" + FLAGS[Math.floor(random() * FLAGS.length)];
      try {
        new RegExp(source, flags);
      } catch {
        continue;
      }
      const answer = await worker.run({ id: ++id, flavor: "javascript", source, flags, text, replacement });
      const expected = nodeAnswer(source, flags, text, replacement);
      expect(answer.ok, `${source} /${flags}`).toBe(true);
      if (!answer.ok) continue;
      expect(answer.matches, `${source} /${flags}`).toEqual(expected.matches);
      expect(answer.replaced?.text, `${source} /${flags}`).toBe(expected.replaced);
      compared++;
    }
    console.log(`javascript in node through qvx's worker: ${compared} generated patterns, all as node's matchAll and replace`);
    expect(compared).toBeGreaterThan(200);
  }, 120_000);

  it("stops a catastrophic pattern only by the worker's end; a fresh worker runs the next", async () => {
    // The run itself never ends: the worker's owner kills it at its time limit, as qvx does.
    const stuck = new Worker();
    const answer = Promise.race([
      stuck.run({ id: 1, flavor: "javascript", source: "(a+)+$", flags: "g", text: "a".repeat(40) + "b" }),
      new Promise((resolve) => setTimeout(() => resolve("still running"), 1_500)),
    ]);
    expect(await answer).toBe("still running");
    stuck.end();
    const fresh = await worker.run({ id: 99, flavor: "javascript", source: "a+", flags: "g", text: "baa" });
    expect(fresh.ok && fresh.matches.map((m) => [m.start, m.end])).toEqual([[1, 3]]);
  });
});
