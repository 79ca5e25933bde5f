// The page's own cost of one keystroke: in Debian's Chromium against
// quilvex-serve, with a 1 MB text of 20,000 lines and every panel built, a
// pattern edit that changes the match count is timed from the edit to the
// status line showing the new count. The engine's own time comes from the
// status line; what is left is the page's (and the transport's) overhead.
// Then the Matches tab: its update for those 20,000 matches in three views,
// and Copy of them all. Nothing here passes or fails; it prints medians.
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium } from "@playwright/test";

const root = new URL("..", import.meta.url).pathname;
const port = Number(process.env.QUILVEX_BENCH_PORT ?? 7795);
const token = "b0b0".repeat(16);
const rounds = Number(process.env.QUILVEX_BENCH_ROUNDS ?? 15);
const data = mkdtempSync(join(tmpdir(), "quilvex-bench-"));

const server = spawn(join(root, "build/bin/quilvex-serve"), ["--port", String(port)], {
  env: { ...process.env, QUILVEX_SERVE_TOKEN: token, XDG_DATA_HOME: data },
  stdio: "ignore",
});

async function waitForServer() {
  for (let i = 0; i < 100; i++) {
    try {
      await fetch(`http://127.0.0.1:${port}/`);
      return;
    } catch {
      await new Promise((r) => setTimeout(r, 100));
    }
  }
  throw new Error("quilvex-serve didn't start");
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

// 20,000 lines of 50 characters: 1 MB.
const text = Array.from({ length: 20_000 }, (_, i) => `line ${String(i).padStart(5, "0")} lorem ipsum dolor sit amet consectetur\n`).join("");

try {
  await waitForServer();
  const browser = await chromium.launch({
    executablePath: "/usr/bin/chromium",
    args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  });
  const context = await browser.newContext({ extraHTTPHeaders: { Cookie: `quilvex-token=${token}` }, viewport: { width: 1400, height: 900 } });
  await context.grantPermissions(["clipboard-read", "clipboard-write"]);
  const page = await context.newPage();
  await page.goto(`http://127.0.0.1:${port}/`);
  await page.locator("#status").filter({ hasText: "ms" }).waitFor();

  console.log(`page bench: ${text.length.toLocaleString("en-US")} characters, 20,000 lines, median of ${rounds} edits each way`);
  for (const [flavor, label] of [["javascript", "JavaScript"], ["pcre2", "PCRE2"]]) {
    await page.locator("#flavor").selectOption(flavor);
    // The text arrives as a file dropped on the text.
    await page.locator("#text-editor .cm-content").evaluate((element, content) => {
      const data = new DataTransfer();
      data.items.add(new File([content], "bench.txt"));
      element.dispatchEvent(new DragEvent("drop", { dataTransfer: data, bubbles: true, cancelable: true }));
    }, text);
    await page.locator("#pattern-editor .cm-content").focus();
    await page.keyboard.press("ControlOrMeta+A");
    await page.keyboard.insertText("\\d{5}");
    await page.locator("#status").filter({ hasText: /^20000 matches/ }).waitFor({ timeout: 60_000 });

    const samples = { many: [], none: [] };
    for (let round = 0; round < rounds; round++) {
      for (const [kind, edit, expected] of [
        ["none", "insertText", /^0 matches/],
        ["many", "delete", /^20000 matches/],
      ]) {
        const sample = await page.evaluate(
          ([command, expectedSource]) =>
            new Promise((resolve) => {
              const status = document.getElementById("status");
              const expectedText = new RegExp(expectedSource);
              const observer = new MutationObserver(() => {
                const shown = status.textContent ?? "";
                if (!expectedText.test(shown)) return;
                const shownAt = performance.now();
                observer.disconnect();
                // The frame after the change is what the user sees.
                requestAnimationFrame(() => {
                  const engine = Number(/· ([\d.]+) ms/.exec(shown)?.[1] ?? NaN);
                  resolve({ status: shownAt - start, painted: performance.now() - start, engine });
                });
              });
              observer.observe(status, { childList: true, characterData: true, subtree: true });
              const start = performance.now();
              if (command === "insertText") document.execCommand("insertText", false, "x");
              else document.execCommand("delete");
            }),
          [edit, expected.source],
        );
        samples[kind].push(sample);
        await page.waitForTimeout(50);
      }
    }
    for (const [kind, name] of [["many", "0 → 20,000 matches"], ["none", "20,000 → 0 matches"]]) {
      const status = median(samples[kind].map((s) => s.status));
      const painted = median(samples[kind].map((s) => s.painted));
      const engine = median(samples[kind].map((s) => s.engine));
      console.log(
        `  ${label.padEnd(10)} ${name.padEnd(20)} edit → status ${status.toFixed(1)} ms (painted ${painted.toFixed(1)} ms)` +
          ` · engine ${engine.toFixed(1)} ms · overhead ${(status - engine).toFixed(1)} ms`,
      );
    }
  }

  // The Matches tab over the same 20,000 matches: its update (the panel's own
  // time, from the page's performance timeline) and Copy of every match.
  await page.locator("#tab-matches").click();
  const panelRounds = Math.max(3, Math.ceil(rounds / 3));
  for (const view of ["Details", "Lines", "Only matches"]) {
    await page.locator("#matches-panel").getByRole("radio", { name: view }).check();
    await page.locator("#pattern-editor .cm-content").focus();
    await page.keyboard.press("End");
    const updates = [];
    for (let round = 0; round < panelRounds; round++) {
      for (const [edit, expected] of [
        ["insertText", /^0 matches/],
        ["delete", /^20000 matches/],
      ]) {
        const update = await page.evaluate(
          ([command, expectedSource]) =>
            new Promise((resolve) => {
              const status = document.getElementById("status");
              const expectedText = new RegExp(expectedSource);
              const observer = new MutationObserver(() => {
                if (!expectedText.test(status.textContent ?? "")) return;
                observer.disconnect();
                requestAnimationFrame(() => resolve(performance.getEntriesByName("quilvex:matches-update").at(-1)?.duration ?? NaN));
              });
              observer.observe(status, { childList: true, characterData: true, subtree: true });
              if (command === "insertText") document.execCommand("insertText", false, "x");
              else document.execCommand("delete");
            }),
          [edit, expected.source],
        );
        if (edit === "delete") updates.push(update);
        await page.waitForTimeout(50);
      }
    }
    console.log(
      `  Matches tab ${view.padEnd(13)} update for 20,000 matches ${median(updates).toFixed(1)} ms` +
        ` (worst ${Math.max(...updates).toFixed(1)} ms of ${updates.length})`,
    );
  }
  await page.locator("#matches-panel").getByRole("radio", { name: "Details" }).check();
  const copies = [];
  for (let round = 0; round < panelRounds; round++) {
    const copy = await page.evaluate(
      () =>
        new Promise((resolve) => {
          const button = document.querySelectorAll("#matches-panel .mv-bar .mv-button")[1];
          const observer = new MutationObserver(() => {
            if (button.textContent === "Copy") return;
            observer.disconnect();
            resolve({ ms: performance.now() - start, label: button.textContent });
          });
          observer.observe(button, { childList: true, characterData: true, subtree: true });
          const start = performance.now();
          button.click();
        }),
    );
    copies.push(copy);
    // The label says how it went for 1.2 s.
    await page.waitForTimeout(1_300);
  }
  console.log(
    `  Matches tab Copy of 20,000 matches in Details form ${median(copies.map((c) => c.ms)).toFixed(1)} ms` +
      ` (worst ${Math.max(...copies.map((c) => c.ms)).toFixed(1)} ms; ${copies.at(-1).label})`,
  );
  await browser.close();
} finally {
  server.kill();
  rmSync(data, { recursive: true, force: true });
}
