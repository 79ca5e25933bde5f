# Shared by the window tests: a private data folder, a display and a session bus.
# Each test re-runs itself under xvfb-run and dbus-run-session when it has neither.
set -euo pipefail
QUILVEX="$(realpath "${1:?usage: $0 path/to/quilvex}")"
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [ -z "${QUILVEX_WINDOW_TEST_INSIDE:-}" ]; then
  export QUILVEX_WINDOW_TEST_INSIDE=1
  exec xvfb-run -a -s "-screen 0 1400x900x24" dbus-run-session -- "$0" "$@"
fi
WORK="$(mktemp -d)"
# The web view's own processes may still be writing their data as the window
# ends: a cleanup that loses that race must not fail the test.
cleanup() { rm -rf "$WORK" 2>/dev/null || { sleep 1; rm -rf "$WORK" 2>/dev/null; } || true; }
trap cleanup EXIT
export XDG_DATA_HOME="$WORK/data"
export NO_AT_BRIDGE=1

fail() { echo "FAIL: $*" >&2; exit 1; }
