#!/usr/bin/env bash
# A worker killed between two edits: the next edit is answered by a fresh
# worker at once, not stopped after the time limit as if it backtracked.
source "$(dirname "$0")/lib.sh"

{ cat "$HERE/probe-lib.js" "$HERE/probe-crash.js"; } > "$WORK/probe.js"
QUILVEX_SELFTEST=1 QUILVEX_SELFTEST_SCRIPT="$WORK/probe.js" timeout 100 "$QUILVEX" > "$WORK/out" 2>/dev/null &
program=$!
# Wait for the PCRE2 worker, then kill every worker of this window.
window=""
workers=""
for _ in $(seq 1 80); do
  window="$(pgrep -P "$program" -f "$QUILVEX" | head -n 1 || true)"
  [ -n "$window" ] && workers="$(pgrep -P "$window" -f quilvex-worker || true)"
  [ -n "$workers" ] && break
  sleep 0.25
done
[ -n "$workers" ] || fail "no worker started"
sleep 3
pkill -9 -P "$window" -f quilvex-worker || fail "no worker to kill"
wait "$program" || fail "the window exited with $?"
cat "$WORK/out"
grep -qx 'before: 2 matches' "$WORK/out" || fail "PCRE2 did not answer before the crash"
grep -qx 'after: 1 match for fooo' "$WORK/out" || fail "the edit after the crash was not answered by a fresh worker"
grep -qx 'fast: true' "$WORK/out" || fail "the edit after the crash waited for a time-out"
