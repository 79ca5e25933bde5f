#!/usr/bin/env bash
# A file picked in the dialog comes back as its path, and the page may read it from then on.
source "$(dirname "$0")/lib.sh"

mkdir -p "$WORK/picked"
printf 'picked text' > "$WORK/picked/chosen.txt"
QUILVEX_SELFTEST=1 QUILVEX_SELFTEST_SCRIPT="$HERE/probe-dialog-pick.js" timeout 60 "$QUILVEX" > "$WORK/out" 2>/dev/null &
program=$!
dialog="$(timeout 20 xdotool search --sync --onlyvisible --name '^Open$' | head -n 1)" || fail "no Open dialog"
sleep 1
# Type the path into the dialog's location field, as a user may.
xdotool windowfocus --sync "$dialog" key ctrl+l
sleep 0.5
xdotool type --delay 20 "$WORK/picked/chosen.txt"
sleep 0.5
xdotool key Return
wait "$program" || fail "exited with $?"
cat "$WORK/out"
grep -qxF "picked: $WORK/picked/chosen.txt" "$WORK/out" || fail "the dialog did not answer the path"
grep -qx 'contents: picked text' "$WORK/out" || fail "the picked file could not be read"
