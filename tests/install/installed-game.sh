#!/usr/bin/env bash
# Installs the game into a temporary prefix, moves that prefix elsewhere, hides the build's
# generated content, and plays a lesson headless from the installed files alone. Then checks
# the desktop entry, the software-centre data, the icons and the manual page.
# Usage: installed-game.sh BUILD_DIR APP_ID
set -euo pipefail
build="$(cd "$1" && pwd)"
app="$2"
gen="$build/generated"
hidden="$build/generated.hidden-by-install-test"

fail() { echo "FAIL: $*" >&2; exit 1; }
# The point is the installed layout: no override of where content comes from.
unset TOVRIN_CONTENT_DIR

# A run killed half way leaves the content hidden: bring it back first.
if [ -d "$hidden" ] && [ ! -e "$gen" ]; then mv "$hidden" "$gen"; fi

tmp="$(mktemp -d)"
restore() {
  if [ -d "$hidden" ] && [ ! -e "$gen" ]; then mv "$hidden" "$gen"; fi
  rm -rf "$tmp"
}
trap restore EXIT

cmake --install "$build" --prefix "$tmp/first" >/dev/null
mv "$tmp/first" "$tmp/moved"
p="$tmp/moved"
[ -x "$p/bin/tovrin" ] || fail "no executable in $p/bin"
# Everything the generators made ships, file for file.
diff -r "$gen" "$p/share/tovrin/generated" >/dev/null || fail "installed content differs from $gen"

mv "$gen" "$hidden"

"$p/bin/tovrin" --version | grep -qx "tovrin [0-9.]*" || fail "--version"
paths="$("$p/bin/tovrin" --headless --data-dir "$tmp/data" --paths)"
echo "$paths" | grep -qx "content: $p/share/tovrin/generated" || fail "content not read from the install: $paths"
echo "$paths" | grep -qx "shipped: $p/share/tovrin" || fail "shipped files not read from the install: $paths"

# The first lesson, played through the sister's commands.
out="$("$p/bin/tovrin" --headless --data-dir "$tmp/data" --scene "tovrin env" --script - 2>"$tmp/stderr" <<'END'
state
hear belt
hear start
hear go
wait 9
state
END
)" || { cat "$tmp/stderr" >&2; fail "the installed game did not run the lesson"; }
python3 - "$out" <<'PY' || { cat "$tmp/stderr" >&2; fail "the lesson did not play as it should"; }
import json, sys
states = [json.loads(l) for l in sys.argv[1].splitlines() if l.startswith("{")]
assert len(states) == 2, states
start, done = states[0]["lesson"], states[1]["lesson"]
assert start["state"] == "Playing" and start["current"] == 0, start
assert done["state"] == "Complete" and done["strikes"] == 0, done
assert states[1]["coins"] == states[0]["coins"] + done["coinReward"] > states[0]["coins"], states
PY

# Desktop integration.
desktop="$p/share/applications/$app.desktop"
metainfo="$p/share/metainfo/$app.metainfo.xml"
desktop-file-validate "$desktop" || fail "desktop entry"
grep -q '^Name\[zh_CN\]=' "$desktop" || fail "no Chinese name in the desktop entry"
grep -qx "Icon=$app" "$desktop" || fail "desktop entry names another icon"
appstreamcli validate --no-net "$metainfo" || fail "metainfo"
grep -q "<launchable type=\"desktop-id\">$app.desktop</launchable>" "$metainfo" || fail "metainfo launches no desktop entry"
for s in 16 24 32 48 64 128 256 512; do
  icon="$p/share/icons/hicolor/${s}x${s}/apps/$app.png"
  file -b "$icon" | grep -q "^PNG image data, $s x $s, 8-bit/color RGBA" || fail "icon $icon: $(file -b "$icon" 2>&1)"
done
man="$p/share/man/man6/tovrin.6.gz"
gzip -t "$man" || fail "manual page"
zcat "$man" | grep -q '^\.SH OPTIONS' || fail "manual page has no options"
echo "installed game OK"
