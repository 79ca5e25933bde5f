#!/usr/bin/env bash
# A second start hands its files to the running window and ends; the window
# opens the file named last. A folder and an option open nothing.
source "$(dirname "$0")/lib.sh"

mkdir -p "$WORK/texts/sub"
printf 'second file\n' > "$WORK/texts/b.txt"
printf 'first file\n' > "$WORK/texts/a.txt"

QUILVEX_SELFTEST=1 QUILVEX_SELFTEST_SCRIPT="$HERE/probe-text-label.js" \
  timeout 60 "$QUILVEX" > "$WORK/first.out" 2>/dev/null &
first=$!
sleep 2
# Relative paths, from the second start's own folder; a missing file, a folder and --help are skipped.
(cd "$WORK/texts" && timeout 20 "$QUILVEX" a.txt missing.txt sub --help ./sub/../b.txt 2> "$WORK/second.err") \
  || fail "the second start exited with $?"
# It leaves D-Bus properly, so GLib has nothing to warn about.
grep -q 'WARNING' "$WORK/second.err" && fail "the second start warned: $(cat "$WORK/second.err")"
wait "$first" || fail "the first window exited with $?"
cat "$WORK/first.out"
grep -qx 'label: b.txt · 12 B' "$WORK/first.out" || fail "the window did not open b.txt"
grep -qx 'first line: second file' "$WORK/first.out" || fail "the text is not b.txt's"
