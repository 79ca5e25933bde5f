#!/usr/bin/env bash
# Projects in the window: opened from the command line, edited and typed back,
# saved with Ctrl+S through the host's atomic write, equal byte for byte when
# reopened and saved again (also after a restart), refused by a read-only
# folder while staying edited, and saved under a new name with the dialog.
source "$(dirname "$0")/lib.sh"

mkdir -p "$WORK/projects"
cat > "$WORK/projects/p.quilvex" <<'JSON'
{"format": "quilvex-project", "version": 1, "flavor": "pcre2", "pattern": "b(a)r", "flags": "g", "text": "bar baz bar\n"}
JSON

# Runs the window with the probe's steps; the rest of the arguments go to quilvex.
probe() {
  local steps="$1"; shift
  { printf 'globalThis.QUILVEX_PROBE_STEPS = "%s";\n' "$steps"; cat "$HERE/probe-lib.js" "$HERE/probe-project.js"; } > "$WORK/probe.js"
  QUILVEX_SELFTEST=1 QUILVEX_SELFTEST_SCRIPT="$WORK/probe.js" timeout 100 "$QUILVEX" "$@" 2>/dev/null
}

out="$(probe "type typeback type save" "$WORK/projects/p.quilvex")" || fail "the first window exited with $?"
echo "$out"
grep -qx 'title: p.quilvex' <<<"$out" || fail "the project did not open with its name"
grep -qx 'typed: p.quilvex · Edited | p.quilvex — Edited' <<<"$out" || fail "an edit did not mark the project"
grep -qx 'typed back: p.quilvex' <<<"$out" || fail "typing the pattern back left the mark"
grep -qx 'saved: Saved “p.quilvex”. | p.quilvex' <<<"$out" || fail "Ctrl+S did not save"
python3 - "$WORK/projects/p.quilvex" <<'PY' || fail "the saved project is not the workspace"
import json, sys
text = open(sys.argv[1], encoding="utf-8").read()
assert text.endswith("}\n") and text.startswith('{\n  "format": "quilvex-project",\n'), text
project = json.loads(text)
assert sorted(project["pattern"]) == sorted("b(a)r!") and project["flavor"] == "pcre2" and project["text"] == "bar baz bar\n", project
PY
ls -a "$WORK/projects" | grep -q 'quilvex-tmp' && fail "a temporary file was left beside the project"
saved="$(sha256sum < "$WORK/projects/p.quilvex")"

# Reopened and saved again: the same bytes.
out="$(probe "save" "$WORK/projects/p.quilvex")" || fail "the second window exited with $?"
echo "$out"
grep -qx 'title: p.quilvex' <<<"$out" || fail "the reopened project shows as edited"
[ "$(sha256sum < "$WORK/projects/p.quilvex")" = "$saved" ] || fail "saving the reopened project changed its bytes"

# A restart without arguments continues with the project, still unedited.
out="$(probe "save")" || fail "the restarted window exited with $?"
echo "$out"
grep -qx 'title: p.quilvex' <<<"$out" || fail "after a restart the project shows as edited"
[ "$(sha256sum < "$WORK/projects/p.quilvex")" = "$saved" ] || fail "saving after a restart changed its bytes"

# A folder nobody may write to: the error shows and the project stays edited.
if chattr +i "$WORK/projects" 2>/dev/null; then
  trap 'chattr -i "$WORK/projects" 2>/dev/null; cleanup' EXIT
elif [ "$(id -u)" -ne 0 ]; then
  chmod a-w "$WORK/projects"
else
  fail "can't make a read-only folder here (chattr refused)"
fi
out="$(probe "type save")" || fail "the read-only window exited with $?"
chattr -i "$WORK/projects" 2>/dev/null || chmod u+w "$WORK/projects"
echo "$out"
grep -q '^saved: Couldn’t save the project: .* | p.quilvex · Edited$' <<<"$out" || fail "a refused save was not reported, or cleared the edited mark"
[ "$(sha256sum < "$WORK/projects/p.quilvex")" = "$saved" ] || fail "a refused save changed the file"

# Save As: the dialog names the new file, which becomes the project.
probe "saveas" > "$WORK/saveas.out" &
program=$!
dialog="$(timeout 30 xdotool search --sync --onlyvisible --name '^Save$' | head -n 1)" || fail "no Save dialog"
sleep 1
xdotool windowfocus --sync "$dialog" key ctrl+a
xdotool type --delay 20 "$WORK/projects/copy.quilvex"
sleep 0.5
xdotool key Return
wait "$program" || fail "the Save As window exited with $?"
cat "$WORK/saveas.out"
grep -qx 'saved: Saved “copy.quilvex”. | copy.quilvex' "$WORK/saveas.out" || fail "Save As did not make copy.quilvex the project"
python3 -c 'import json,sys; assert json.load(open(sys.argv[1]))["format"] == "quilvex-project"' "$WORK/projects/copy.quilvex" \
  || fail "copy.quilvex is not a project"
