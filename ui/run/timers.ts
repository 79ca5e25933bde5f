// Timers as a value, so that the run loop and the SideRunner can be driven by a
// fake clock in tests.
export interface Timers {
  set(callback: () => void, ms: number): number;
  clear(handle: number): void;
}

export const browserTimers: Timers = {
  set: (callback, ms) => setTimeout(callback, ms) as unknown as number,
  clear: (handle) => clearTimeout(handle),
};

/** The limit while an engine loads, in every client. */
export const ENGINE_LOAD_LIMIT_MS = 120_000;
