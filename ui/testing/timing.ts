// What a core call costs as the page pays it: the first call (which also
// grows the core's memory) apart from the calls after warm-up, when the
// engine has compiled the hot code, as it has once the user is typing.
// Reported by the tests, never asserted.

export type CallTimes = { first: number; median: number; slowest: number };

export function timeCalls(call: () => void, warmUp = 40, measured = 31): CallTimes {
  const timed = () => {
    const started = performance.now();
    call();
    return performance.now() - started;
  };
  const first = timed();
  for (let i = 0; i < warmUp; i++) timed();
  const times = Array.from({ length: measured }, timed).sort((a, b) => a - b);
  return { first, median: times[Math.floor(times.length / 2)], slowest: times[times.length - 1] };
}

export function describeTimes(times: CallTimes): string {
  return `first call ${times.first.toFixed(2)} ms, then median ${times.median.toFixed(2)} ms, slowest ${times.slowest.toFixed(2)} ms`;
}

// A pattern of about `length` characters with classes, quantifiers,
// alternatives and named groups, as a long hand-written pattern has.
export function longPattern(length: number): string {
  let pattern = "";
  while (pattern.length < length) pattern += "(?:[a-z]+\\d{2,3}|(?<n" + pattern.length + ">x))?";
  return pattern;
}
