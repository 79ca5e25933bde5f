// Builds the page into build/page: the bundled scripts, the skeleton, the style
// sheet and the analysis core. quilvex-serve serves this folder as it is.
import { build } from "esbuild";
import { copyFileSync, mkdirSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const root = join(dirname(fileURLToPath(import.meta.url)), "..");
const out = join(root, "build", "page");
mkdirSync(join(out, "assets"), { recursive: true });

await build({
  entryPoints: {
    main: join(root, "ui", "main.ts"),
    "javascript-worker": join(root, "ui", "run", "javascript-worker.ts"),
  },
  outdir: join(out, "assets"),
  bundle: true,
  format: "esm",
  target: "es2022",
  minify: true,
  sourcemap: "linked",
  legalComments: "linked",
  logLevel: "warning",
});

copyFileSync(join(root, "assets", "index.html"), join(out, "index.html"));
copyFileSync(join(root, "assets", "style.css"), join(out, "assets", "style.css"));
copyFileSync(join(root, "build", "wasm", "core.wasm"), join(out, "assets", "core.wasm"));
