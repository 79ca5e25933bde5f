#!/usr/bin/env bash
# The keyboard map in the window (Ctrl+Comma, Ctrl+\, Ctrl+N, Ctrl+Z outside
# the editors, Ctrl+O's dialog), and settings, tab and folding kept across a
# restart.
source "$(dirname "$0")/lib.sh"

probe() {
  { printf 'globalThis.QUILVEX_PROBE_PHASE = "%s";\n' "$1"; cat "$HERE/probe-lib.js" "$HERE/probe-keys.js"; } > "$WORK/probe.js"
  QUILVEX_SELFTEST=1 QUILVEX_SELFTEST_SCRIPT="$WORK/probe.js" timeout 100 "$QUILVEX" 2>/dev/null
}

probe change > "$WORK/change.out" &
program=$!
dialog="$(timeout 40 xdotool search --sync --onlyvisible --name '^Open$' | head -n 1)" || fail "Ctrl+O showed no Open dialog"
xdotool windowfocus --sync "$dialog" key Escape
wait "$program" || fail "the first window exited with $?"
cat "$WORK/change.out"
grep -qx 'settings: closed' "$WORK/change.out" || fail "Ctrl+Comma did not open the settings"
grep -qx 'folded: Unfold the side panel (Ctrl+\\)' "$WORK/change.out" || fail "Ctrl+\\ did not fold the side panel"
grep -qx 'new: \[\]' "$WORK/change.out" || fail "Ctrl+N did not start over"
grep -qx 'undone: fo{2,}' "$WORK/change.out" || fail "Ctrl+Z outside the editors did not undo New"

out="$(probe report)" || fail "the second window exited with $?"
echo "$out"
grep -qx 'scale: 1.15' <<<"$out" || fail "the text size was not kept"
grep -qx 'tab: tab-code' <<<"$out" || fail "the side tab was not kept"
grep -qx 'folded: true' <<<"$out" || fail "the folded side panel was not kept"
