#!/usr/bin/env bash
# A dialog the user closes answers nothing, not an error.
source "$(dirname "$0")/lib.sh"

QUILVEX_SELFTEST=1 QUILVEX_SELFTEST_SCRIPT="$HERE/probe-dialog.js" timeout 60 "$QUILVEX" > "$WORK/out" 2>/dev/null &
program=$!
dialog="$(timeout 20 xdotool search --sync --onlyvisible --name '^Open$' | head -n 1)" || fail "no Open dialog"
xdotool windowfocus --sync "$dialog" key Escape
wait "$program" || fail "exited with $?"
cat "$WORK/out"
grep -qx 'dialog: 200 null' "$WORK/out" || fail "a closed dialog should answer null"
