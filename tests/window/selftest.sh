#!/usr/bin/env bash
# The self-test mode prints one line per flavor and the Emacs line, then exits 0.
source "$(dirname "$0")/lib.sh"

output="$(QUILVEX_SELFTEST=1 timeout 120 "$QUILVEX" 2>/dev/null)" || fail "the self-test exited with $?"
echo "$output"
for flavor in python dotnet java pcre2 go re2 icu rust posix-ere cpp-ecmascript lua vim ruby perl emacs swift vbscript javascript; do
  grep -q "^$flavor: ." <<<"$output" || fail "no line for $flavor"
done
grep -q '^javascript: .*match' <<<"$output" || fail "the javascript line has no match"
grep -q '^installed emacs' <<<"$output" || fail "no installed emacs line"
[ "$(wc -l <<<"$output")" -eq 19 ] || fail "expected 19 lines"
