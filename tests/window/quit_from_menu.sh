#!/usr/bin/env bash
# The window has the page and its menu bar; File → Quit (Ctrl+Q) ends the program.
source "$(dirname "$0")/lib.sh"

timeout 60 "$QUILVEX" 2>/dev/null &
program=$!
window="$(timeout 20 xdotool search --sync --onlyvisible --name '^Quilvex$' | head -n 1)" || fail "no window named Quilvex"
[ -n "$window" ] || fail "no window named Quilvex"
sleep 3 # the page builds its menu bar after it loads
xdotool windowfocus --sync "$window" key --clearmodifiers ctrl+q
for _ in $(seq 50); do
  kill -0 "$program" 2>/dev/null || { wait "$program" || true; exit 0; }
  sleep 0.1
done
kill "$program"
fail "Ctrl+Q did not close the window"
