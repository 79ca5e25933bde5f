// The typing grace's clock: 800 ms after the last typed change of the
// pattern, the grace ends (and a standing engine error shows).
import type { Action } from "../model/actions";
import type { SessionState } from "../model/state";
import type { Store } from "../model/store";
import type { Timers } from "../run/timers";

export const TYPING_GRACE_MS = 800;

export function runGraceClock(store: Store<SessionState, Action>, timers: Timers): () => void {
  let timer: number | null = null;
  const clear = () => {
    if (timer !== null) timers.clear(timer);
    timer = null;
  };
  const stop = store.subscribe(
    (state) => state.grace,
    (grace) => {
      clear();
      if (grace.on) timer = timers.set(() => store.dispatch({ type: "graceEnded", seq: grace.seq }), TYPING_GRACE_MS);
    },
    { equal: Object.is },
  );
  return () => {
    stop();
    clear();
  };
}
