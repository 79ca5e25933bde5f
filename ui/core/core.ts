// The analysis core (C++, built to WebAssembly) as the page and its workers see it.
//
// The core is one function: a JSON request {"fn": name, ...arguments} in, a JSON
// answer {"ok": true, "value": …} or {"ok": false, "error": "…"} out. Strings cross
// as UTF-16 code units, so a lone surrogate reaches the core exactly as typed.
// Loading is asynchronous and happens once; every call after that is synchronous.
// The functions and their shapes are listed in `calls.ts`.
import type { CoreArgs, CoreFunction, CoreValue } from "./calls";

interface CoreExports {
  memory: WebAssembly.Memory;
  _initialize?: () => void;
  qx_alloc(units: number): number;
  qx_free(pointer: number): void;
  qx_call(pointer: number, units: number): number;
  qx_result_length(): number;
}

export type CoreAnswer<T> = { ok: true; value: T } | { ok: false; error: string };

export class Core {
  constructor(private readonly exports: CoreExports) {}

  /** Calls the core and returns its answer; never throws for a refused request. */
  call<F extends CoreFunction>(fn: F, args: CoreArgs<F>): CoreAnswer<CoreValue<F>> {
    return this.callByName(fn, args as Record<string, unknown>) as CoreAnswer<CoreValue<F>>;
  }

  /** Like `call`, for requests that cannot be refused unless the page is broken. */
  value<F extends CoreFunction>(fn: F, args: CoreArgs<F>): CoreValue<F> {
    const answer = this.call(fn, args);
    if (!answer.ok) throw new Error(`core ${fn}: ${answer.error}`);
    return answer.value;
  }

  /**
   * Calls a function by a name the table may not know, for tests of how the
   * core refuses; the page itself always goes through `call`.
   */
  callByName(fn: string, args: Record<string, unknown> = {}): CoreAnswer<unknown> {
    const request = JSON.stringify({ fn, ...args });
    const e = this.exports;
    const pointer = e.qx_alloc(request.length);
    if (pointer === 0) return { ok: false, error: "The analysis core ran out of memory." };
    let units = new Uint16Array(e.memory.buffer, pointer, request.length);
    for (let i = 0; i < request.length; i++) units[i] = request.charCodeAt(i);
    const result = e.qx_call(pointer, request.length);
    e.qx_free(pointer);
    const length = e.qx_result_length();
    units = new Uint16Array(e.memory.buffer, result, length);
    let text = "";
    const chunk = 8192;
    for (let i = 0; i < length; i += chunk) {
      text += String.fromCharCode(...units.subarray(i, Math.min(i + chunk, length)));
    }
    return JSON.parse(text) as CoreAnswer<unknown>;
  }
}

/** Instantiates the core from the bytes of core.wasm. */
export async function instantiateCore(bytes: BufferSource): Promise<Core> {
  const module = await WebAssembly.compile(bytes);
  // The core is built standalone; the few imports libc asks for are answered here.
  const imports: Record<string, Record<string, WebAssembly.ImportValue>> = {};
  for (const entry of WebAssembly.Module.imports(module)) {
    if (entry.kind !== "function") continue;
    (imports[entry.module] ??= {})[entry.name] =
      entry.name === "emscripten_notify_memory_growth"
        ? () => {}
        : (...args: unknown[]) => {
            throw new Error(`The analysis core stopped in ${entry.name}(${args.join(", ")}).`);
          };
  }
  const instance = await WebAssembly.instantiate(module, imports);
  const exports = instance.exports as unknown as CoreExports;
  exports._initialize?.();
  return new Core(exports);
}

/** The address of core.wasm beside the page's scripts. */
export const CORE_URL = "/assets/core.wasm";

let shared: Promise<Core> | null = null;

/** The page's (or a worker's) one core, fetched from the assets on first use. */
export function loadCore(url: string = CORE_URL): Promise<Core> {
  shared ??= fetch(url)
    .then((response) => {
      if (!response.ok) throw new Error(`Couldn’t load the analysis core (${response.status})`);
      return response.arrayBuffer();
    })
    .then(instantiateCore)
    .catch((error: unknown) => {
      // A failed load is forgotten, so that the next use tries again.
      shared = null;
      throw error;
    });
  return shared;
}
