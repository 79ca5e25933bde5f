#!/usr/bin/env bash
# The engine scheme serves the engines folder beside the program, read-only, and refuses paths that could leave it.
source "$(dirname "$0")/lib.sh"

# An installation of our own: the program, and an engines folder beside it.
mkdir -p "$WORK/install/bin" "$WORK/install/share/quilvex/engines/pyodide" "$WORK/install/share/quilvex/engines/java/a.b"
cp "$QUILVEX" "$WORK/install/bin/quilvex"
printf 'wasm!' > "$WORK/install/share/quilvex/engines/pyodide/probe.wasm"
printf 'license' > "$WORK/install/share/quilvex/engines/java/a.b/LICENSE"
printf 'outside' > "$WORK/install/share/quilvex/outside.txt"

out="$(QUILVEX_SELFTEST=1 QUILVEX_SELFTEST_SCRIPT="$HERE/probe-engine.js" timeout 60 "$WORK/install/bin/quilvex" 2>/dev/null)" \
  || fail "exited with $?"
echo "$out"
expect() { grep -qxF "$1" <<<"$out" || fail "expected: $1"; }
expect 'pyodide/probe.wasm: 200 application/wasm 5'
# The web view resolves dot segments before the host sees the path; either way nothing outside the folder comes back.
expect 'pyodide/../../outside.txt: 404 - 0'
expect 'pyodide//probe.wasm: 404 - 0'
expect '(empty): 404 - 0'
expect 'java: 404 - 0'
expect 'java/a.b/LICENSE: 200 application/octet-stream 7'
