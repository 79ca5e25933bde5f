// quilvex-serve's bridge answers only the page opened from the address it printed.
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { request as httpRequest } from "node:http";
import { expect, test } from "@playwright/test";
import { testToken } from "./token";

test.use({ extraHTTPHeaders: {} });

test("the printed address trades its token for a cookie and a clean address", async ({ page, baseURL }) => {
  await page.goto(`/?token=${testToken}`);
  expect(page.url()).toBe(baseURL);
  const cookies = await page.context().cookies();
  expect(cookies).toEqual([
    expect.objectContaining({ name: "quilvex-token", value: testToken, httpOnly: true, sameSite: "Strict" }),
  ]);
  const answer = await page.evaluate(async () => {
    const response = await fetch("/ipc/update_kind", { method: "POST", body: "{}" });
    return [response.status, await response.text()];
  });
  expect(answer).toEqual([200, '"notify"']);
});

test("the bridge refuses a request without the cookie, or from another origin", async ({ request, baseURL }) => {
  const noCookie = await request.post("/ipc/update_kind", { data: "{}" });
  expect(noCookie.status()).toBe(403);

  const foreign = await request.post("/ipc/update_kind", {
    data: "{}",
    headers: { Cookie: `quilvex-token=${testToken}`, Origin: "http://evil.example" },
  });
  expect(foreign.status()).toBe(403);

  const wrongToken = await request.get(`${baseURL}?token=${"0".repeat(64)}`, { maxRedirects: 0 });
  expect(wrongToken.status()).toBe(403);

  const events = await request.get("/events", { headers: { Cookie: "quilvex-token=nope" } });
  expect(events.status()).toBe(403);
});

test("desktop facilities say they need the desktop app", async ({ request }) => {
  for (const command of ["show_in_finder", "dialog_open", "set_menu"]) {
    const answer = await request.post(`/ipc/${command}`, {
      data: JSON.stringify({ path: "/tmp" }),
      headers: { Cookie: `quilvex-token=${testToken}` },
    });
    expect(answer.status(), command).toBe(400);
    expect(await answer.text(), command).toBe("This needs the Quilvex desktop app.");
  }
});

test("files outside the application data folder are refused", async ({ request }) => {
  const answer = await request.post("/ipc/fs_read_text_file", {
    data: JSON.stringify({ path: "/etc/passwd" }),
    headers: { Cookie: `quilvex-token=${testToken}` },
  });
  expect(answer.status()).toBe(400);
  expect(await answer.text()).not.toContain("root:");
});

/** The server's peak resident memory so far, in KiB, from /proc. */
function peakMemory(): number {
  const port = new URL(test.info().project.use.baseURL ?? "").port;
  const pid = execFileSync("pgrep", ["-f", `quilvex-serve --port ${port}`]).toString().trim().split("\n")[0];
  const status = readFileSync(`/proc/${pid}/status`, "utf8");
  return Number(/VmHWM:\s+(\d+) kB/.exec(status)?.[1]);
}

/** Posts a body of `size` bytes, streamed, and resolves with the status; the server may answer before it is sent. */
function postHuge(path: string, size: number, headers: Record<string, string> = {}): Promise<number> {
  const url = new URL(path, test.info().project.use.baseURL);
  return new Promise((resolve, reject) => {
    const request = httpRequest(
      url,
      { method: "POST", headers: { "Content-Length": String(size), ...headers } },
      (response) => {
        response.resume();
        resolve(response.statusCode ?? 0);
        request.destroy();
      },
    );
    request.on("error", (error) => (request.destroyed ? undefined : reject(error)));
    const chunk = Buffer.alloc(1 << 20, 97);
    let sent = 0;
    const pump = () => {
      while (sent < size && !request.destroyed) {
        sent += chunk.length;
        if (!request.write(chunk)) return void request.once("drain", pump);
      }
      if (!request.destroyed) request.end();
    };
    pump();
  });
}

test("a huge body is refused before it is read: a stranger's with 403, ours with 413", async () => {
  const before = peakMemory();
  expect(await postHuge("/ipc/x", 512 << 20)).toBe(403);
  expect(await postHuge("/ipc/worker_post", 512 << 20, { Cookie: `quilvex-token=${testToken}`, worker: "1" })).toBe(413);
  expect(peakMemory() - before).toBeLessThan(64 * 1024);
});

test("a token link that names another host redirects to this one", async ({ request, baseURL }) => {
  // The path "//evil.example/": a redirect to it as it stands would leave for evil.example.
  const answer = await request.get(`${baseURL}/evil.example/?token=${testToken}`, { maxRedirects: 0 });
  expect(answer.status()).toBe(303);
  const location = new URL(answer.headers().location, baseURL);
  expect([location.host, location.pathname]).toEqual([new URL(baseURL ?? "").host, "/evil.example/"]);
});

test("a worker starts only for a page whose event stream is open, and a page has at most 24", async ({ page, request }) => {
  const stranger = await request.post("/ipc/worker_start", {
    data: "{}",
    headers: { Cookie: `quilvex-token=${testToken}`, "x-quilvex-page": "1-0123456789abcdef" },
  });
  expect(stranger.status()).toBe(400);
  expect(await stranger.text()).toBe("The matching engine failed: This page isn’t connected to Quilvex any more; reload it.");

  await page.goto(`/?token=${testToken}`);
  const answers = await page.evaluate(async () => {
    // A page of our own: its stream's first event names it.
    const stream = new EventSource("/events");
    const pageId = await new Promise<string>((resolve) => {
      stream.onmessage = (event) => resolve(JSON.parse(event.data).payload.id);
    });
    const statuses: string[] = [];
    for (let i = 0; i < 25; i++) {
      const response = await fetch("/ipc/worker_start", { method: "POST", body: "{}", headers: { "x-quilvex-page": pageId } });
      statuses.push(response.ok ? "ok" : await response.text());
    }
    stream.close();
    return statuses;
  });
  expect(answers.slice(0, 24)).toEqual(Array(24).fill("ok"));
  expect(answers[24]).toBe("The matching engine failed: This page already has 24 workers running.");
});
