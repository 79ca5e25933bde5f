// Behaviour tests of the page in Debian's Chromium against quilvex-serve.
import { resolve } from "node:path";
import { defineConfig } from "@playwright/test";
import { testToken } from "./tests/e2e/token";

const port = Number(process.env.QUILVEX_TEST_PORT ?? 7791);
// Another quilvex-serve or page folder (a side-by-side build) when set.
const serve = process.env.QUILVEX_SERVE_BIN ?? "build/bin/quilvex-serve";
const pageDir = process.env.QUILVEX_PAGE_DIR ? ` --page ${process.env.QUILVEX_PAGE_DIR}` : "";

export default defineConfig({
  testDir: "tests/e2e",
  testMatch: "*.e2e.ts",
  timeout: 30_000,
  workers: 2,
  fullyParallel: true,
  retries: 0,
  use: {
    baseURL: `http://127.0.0.1:${port}/`,
    extraHTTPHeaders: { Cookie: `quilvex-token=${testToken}` },
    browserName: "chromium",
    launchOptions: {
      executablePath: "/usr/bin/chromium",
      args: [
        "--no-sandbox",
        "--disable-gpu",
        "--disable-quic",
        "--no-first-run",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
      ],
    },
  },
  webServer: {
    // Absolute: the host treats a relative data folder as outside every scope and writes nothing there.
    command: `env QUILVEX_SERVE_TOKEN=${testToken} XDG_DATA_HOME=${resolve("build/test-data")} ${serve} --port ${port}${pageDir}`,
    url: `http://127.0.0.1:${port}/`,
    reuseExistingServer: false,
    stdout: "ignore",
  },
});
