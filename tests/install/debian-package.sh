#!/usr/bin/env bash
# Builds the Debian package from the build folder and checks its control data and files,
# then runs the packaged executable from the unpacked files.
# Usage: debian-package.sh BUILD_DIR APP_ID
set -euo pipefail
build="$(cd "$1" && pwd)"
app="$2"
fail() { echo "FAIL: $*" >&2; exit 1; }
unset TOVRIN_CONTENT_DIR

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
# gzip: the test checks what the package holds, and xz of a debug binary takes most of a minute.
cpack --config "$build/CPackConfig.cmake" -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip -B "$tmp/out" >"$tmp/cpack.log" 2>&1 || { cat "$tmp/cpack.log" >&2; fail "cpack"; }
deb="$(ls "$tmp"/out/tovrin_*.deb)"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = tovrin ] || fail "package name"
[ "$(field Section)" = games ] || fail "section"
depends="$(field Depends)"
# What the binary links, found by dpkg-shlibdeps, and what it opens at run time.
for p in libsdl2-2.0-0 libepoxy0 'libbullet[0-9.]*' libfreetype6 libsqlite3-0 libc6 fonts-noto-cjk espeak-ng-data; do
  echo "$depends" | grep -Eq "(^|, )$p( |,|$)" || fail "Depends lacks $p: $depends"
done
echo "$(field Depends), $(field Recommends)" | grep -q "pocketsphinx-en-us" || fail "no speech model in Depends or Recommends"

files="$(dpkg-deb -c "$deb" | awk '{print $6}')"
for f in ./usr/bin/tovrin ./usr/share/applications/$app.desktop ./usr/share/metainfo/$app.metainfo.xml \
         ./usr/share/icons/hicolor/256x256/apps/$app.png ./usr/share/man/man6/tovrin.6.gz ./usr/share/tovrin/generated/; do
  echo "$files" | grep -qx "$f" || fail "package lacks $f"
done
stray="$(echo "$files" | grep -v -e '^\./usr/' -e '^\./$' || true)"
[ -z "$stray" ] || fail "package holds files outside /usr: $stray"

# The packaged binary finds its content in the unpacked tree, not in the build folder.
dpkg-deb -x "$deb" "$tmp/root"
"$tmp/root/usr/bin/tovrin" --version | grep -qx "tovrin [0-9.]*" || fail "--version"
"$tmp/root/usr/bin/tovrin" --headless --data-dir "$tmp/data" --paths | grep -qx "content: $tmp/root/usr/share/tovrin/generated" ||
  fail "packaged binary reads content elsewhere"
echo "package OK: $(basename "$deb"), $(stat -c %s "$deb") bytes"
