import { describe, expect, it } from "vitest";
import { FakeTimers, fakeWorkers } from "../testing/fakes";
import { SideRunner } from "./side-runner";

const request = { flavor: "javascript", source: "a", flags: "g" };

describe("SideRunner", () => {
  it("resolves with the answer without its id, and always sends the text", async () => {
    const timers = new FakeTimers();
    const { workers, make } = fakeWorkers();
    const runner = new SideRunner(make, 5_000, timers);
    const first = runner.run(request, "abc", { tests: ["a"] });
    workers[0].answer({ id: 99, ok: true, matches: [], truncated: false, elapsed: 0 });
    workers[0].answer({ id: 1, ok: true, matches: [], truncated: false, elapsed: 2 });
    expect(await first).toEqual({ ok: true, matches: [], truncated: false, elapsed: 2 });
    const second = runner.run(request, "abc");
    workers[0].answer({ id: 2, ok: false, error: "bad" });
    expect(await second).toEqual({ ok: false, error: "bad" });
    expect(workers[0].posted.map((r) => [r.text, r.tests])).toEqual([["abc", ["a"]], ["abc", undefined]]);
  });

  it("times out, and the next run starts a fresh worker", async () => {
    const timers = new FakeTimers();
    const { workers, make } = fakeWorkers();
    const runner = new SideRunner(make, 10_000, timers);
    const run = runner.run(request, "x");
    timers.advance(10_000);
    expect(await run).toBe("timeout");
    expect(workers[0].terminated).toBe(true);
    void runner.run(request, "x");
    expect(workers).toHaveLength(2);
  });

  it("allows two minutes while loading, then its own limit again", async () => {
    const timers = new FakeTimers();
    const { workers, make } = fakeWorkers();
    const runner = new SideRunner(make, 5_000, timers);
    const run = runner.run(request, "x");
    workers[0].answer({ id: 1, loading: "pcre2" });
    timers.advance(100_000);
    workers[0].answer({ id: 1, loaded: true });
    timers.advance(5_000);
    expect(await run).toBe("timeout");
  });

  it("a new run while one is pending abandons it; stop abandons too", async () => {
    const timers = new FakeTimers();
    const { workers, make } = fakeWorkers();
    const runner = new SideRunner(make, 5_000, timers);
    const first = runner.run(request, "x");
    const second = runner.run(request, "x");
    expect(await first).toBe("timeout");
    expect(workers[0].terminated).toBe(true);
    runner.stop();
    expect(await second).toBe("timeout");
    expect(workers[1].terminated).toBe(true);
  });
});
