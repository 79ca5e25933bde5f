// Builds the page into build/page: the bundled scripts, the skeleton, the style
// sheet and the analysis core. quilvex-serve serves this folder as it is.
import { build } from "esbuild";
import { copyFileSync, mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { dirname, join, relative } from "node:path";
import { fileURLToPath } from "node:url";

const root = join(dirname(fileURLToPath(import.meta.url)), "..");
// QUILVEX_PAGE_OUT builds a second copy elsewhere, so two people can test
// page changes side by side without overwriting each other's page.
const out = process.env.QUILVEX_PAGE_OUT ? join(root, process.env.QUILVEX_PAGE_OUT) : join(root, "build", "page");
mkdirSync(join(out, "assets"), { recursive: true });
// Chunk names carry a hash of their content: clear the last build's, or the
// window's resource list would keep every chunk ever built.
rmSync(join(out, "assets", "chunks"), { recursive: true, force: true });

await build({
  entryPoints: {
    main: join(root, "ui", "main.ts"),
    "javascript-worker": join(root, "ui", "run", "javascript-worker.ts"),
  },
  outdir: join(out, "assets"),
  bundle: true,
  format: "esm",
  // What is loaded by dynamic import (the code highlighter's grammars) goes
  // to chunks of its own, fetched only when asked for.
  splitting: true,
  chunkNames: "chunks/[name]-[hash]",
  target: "es2022",
  minify: process.env.QUILVEX_PAGE_DEBUG ? false : true,
  sourcemap: "linked",
  legalComments: "linked",
  logLevel: "warning",
  // The web page share links made in the desktop app point to; empty means the local page.
  define: { QUILVEX_SHARE_BASE: JSON.stringify(process.env.QUILVEX_SHARE_BASE ?? "") },
});

copyFileSync(join(root, "assets", "index.html"), join(out, "index.html"));
// One style sheet: the page's own (its colour variables first), then each
// panel's, from the panel's folder, in a fixed order.
function panelStyles(dir) {
  return readdirSync(dir, { withFileTypes: true })
    .sort((a, b) => a.name.localeCompare(b.name))
    .flatMap((entry) => {
      const path = join(dir, entry.name);
      if (entry.isDirectory()) return panelStyles(path);
      return entry.name === "style.css" ? [path] : [];
    });
}
const sheets = [join(root, "assets", "style.css"), ...panelStyles(join(root, "ui"))];
writeFileSync(
  join(out, "assets", "style.css"),
  sheets.map((path) => `/* ${relative(root, path)} */\n${readFileSync(path, "utf8")}`).join("\n"),
);
copyFileSync(join(root, "assets", "theme.js"), join(out, "assets", "theme.js"));
// QUILVEX_WASM: another build's core.wasm, for a page built side by side.
copyFileSync(process.env.QUILVEX_WASM || join(root, "build", "wasm", "core.wasm"), join(out, "assets", "core.wasm"));

// The javascript flavor for the command line: the same run code, bundled for
// node, with the core beside it, in the engines folder quilvex-worker finds.
const nodeEngine = join(root, "build", "share", "quilvex", "engines", "javascript");
if (!process.env.QUILVEX_PAGE_OUT) {
  mkdirSync(nodeEngine, { recursive: true });
  await build({
    entryPoints: [join(root, "ui", "run", "javascript-node.ts")],
    outfile: join(nodeEngine, "quilvex-javascript.mjs"),
    bundle: true,
    format: "esm",
    platform: "node",
    target: "node18",
    minify: true,
    logLevel: "warning",
  });
  copyFileSync(join(root, "build", "wasm", "core.wasm"), join(nodeEngine, "core.wasm"));
}
copyFileSync(join(root, "assets", "icons", "quilvex-128.png"), join(out, "assets", "quilvex-128.png"));

// The window serves the page from a compressed store inside the program: list
// every file for glib-compile-resources. Source maps stay out of the program.
function files(dir) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name);
    return entry.isDirectory() ? files(path) : [path];
  });
}
const listed = files(out)
  .map((path) => relative(out, path))
  .filter((name) => !name.endsWith(".map") && !name.endsWith(".xml"))
  .sort();
const xml =
  '<?xml version="1.0" encoding="UTF-8"?>\n<gresources>\n  <gresource prefix="/org/quilvex/Quilvex/page">\n' +
  listed.map((name) => `    <file compressed="true">${name}</file>\n`).join("") +
  "  </gresource>\n</gresources>\n";
const xmlPath = join(out, "page.gresource.xml");
let previous = "";
try {
  previous = readFileSync(xmlPath, "utf8");
} catch {}
if (previous !== xml) writeFileSync(xmlPath, xml);
