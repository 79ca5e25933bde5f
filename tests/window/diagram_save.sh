#!/usr/bin/env bash
# The railroad diagram saved from the window: the Save dialog names the file,
# the SVG is a standalone file with its styles inside, and the PNG, drawn by
# the web view from that SVG, is a real image at twice the diagram's size.
source "$(dirname "$0")/lib.sh"

{ cat "$HERE/probe-lib.js" "$HERE/probe-diagram.js"; } > "$WORK/probe.js"
QUILVEX_SELFTEST=1 QUILVEX_SELFTEST_SCRIPT="$WORK/probe.js" timeout 100 "$QUILVEX" > "$WORK/out" 2>/dev/null &
program=$!
for file in diagram.svg diagram.png; do
  dialog="$(timeout 30 xdotool search --sync --onlyvisible --name '^Save' | head -n 1)" || fail "no Save dialog for $file"
  sleep 1
  xdotool windowfocus --sync "$dialog" key ctrl+a
  xdotool type --delay 20 "$WORK/$file"
  sleep 0.5
  xdotool key Return
  # The next dialog must not be mistaken for this one.
  for _ in $(seq 1 40); do xdotool search --onlyvisible --name '^Save' >/dev/null 2>&1 || break; sleep 0.25; done
done
wait "$program" || fail "the window exited with $?"
out="$(cat "$WORK/out")"
echo "$out"
grep -q '^boxes: [1-9]' <<<"$out" || fail "no diagram was drawn"
grep -qx "svg: Saved as $WORK/diagram.svg." <<<"$out" || fail "the SVG was not saved"
grep -qx "png: Saved as $WORK/diagram.png." <<<"$out" || fail "the PNG was not saved"
python3 - "$WORK/diagram.svg" "$WORK/diagram.png" <<'PY' || fail "the saved files are not what they should be"
import struct, sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
ns = "{http://www.w3.org/2000/svg}"
assert root.tag == ns + "svg" and root.get("class") == "rr", root.tag
style = root.find(ns + "style").text
assert style.startswith(".rr { --text: rgb") and ".rr .rr-track" in style, style[:200]
assert root.find(ns + "rect").get("class") == "rr-background"
png = open(sys.argv[2], "rb").read()
assert png[:8] == b"\x89PNG\r\n\x1a\n", png[:8]
width, height = struct.unpack(">II", png[16:24])
assert width == -(-float(root.get("width")) * 2 // 1), (width, root.get("width"))
PY
