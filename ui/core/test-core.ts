// The core for vitest: the same core.wasm the page loads, read from the build.
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { Core, instantiateCore } from "./core";

let core: Promise<Core> | null = null;

export function testCore(): Promise<Core> {
  const path = fileURLToPath(new URL("../../build/wasm/core.wasm", import.meta.url));
  core ??= instantiateCore(readFileSync(path));
  return core;
}
