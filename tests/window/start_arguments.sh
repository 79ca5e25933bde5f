#!/usr/bin/env bash
# Files named at start open; a folder or an option as the only argument opens nothing and says nothing.
source "$(dirname "$0")/lib.sh"

printf 'from the command line\n' > "$WORK/given.txt"
out="$(cd "$WORK" && QUILVEX_SELFTEST=1 QUILVEX_SELFTEST_SCRIPT="$HERE/probe-text-label.js" timeout 60 "$QUILVEX" given.txt 2>/dev/null)" \
  || fail "exited with $?"
echo "$out"
grep -qx 'label: given.txt · 22 B' <<<"$out" || fail "given.txt was not opened"

# A fresh data folder, so the workspace stored by the first start doesn't answer for this one.
out="$(XDG_DATA_HOME="$WORK/data2" QUILVEX_SELFTEST=1 QUILVEX_SELFTEST_SCRIPT="$HERE/probe-text-label.js" \
  timeout 60 "$QUILVEX" --help "$WORK" 2>/dev/null)" \
  || fail "exited with $?"
echo "$out"
grep -qx 'label: ' <<<"$out" || fail "a folder or --help opened something"
grep -qx 'first line: foo' <<<"$out" || fail "the first-start text changed"

# A working directory that is gone: a relative argument opens nothing, even one
# that would name a file from /.
mkdir -p "$WORK/gone"
out="$(cd "$WORK/gone" && rmdir "$WORK/gone" && XDG_DATA_HOME="$WORK/data3" QUILVEX_SELFTEST=1 \
  QUILVEX_SELFTEST_SCRIPT="$HERE/probe-text-label.js" timeout 60 "$QUILVEX" etc/hostname 2>/dev/null)" \
  || fail "exited with $?"
echo "$out"
grep -qx 'label: ' <<<"$out" || fail "a relative argument opened a file without a working directory"
