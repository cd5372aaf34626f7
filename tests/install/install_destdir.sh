#!/usr/bin/env bash
# install_destdir.sh BUILD_DIR: installs into a temporary DESTDIR with the prefix
# /usr, runs the installed programs there and checks that every file a desktop
# expects is in its place and that the window finds its installed manual.
set -euo pipefail
build=$1
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR=$stage cmake --install "$build" --prefix /usr >/dev/null
root=$stage/usr
id=io.github.mivora.Mivora

for f in bin/mivora bin/mivora-cli share/mivora/help.html \
         share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
         share/icons/hicolor/scalable/apps/$id.svg \
         share/man/man1/mivora.1 share/man/man1/mivora-cli.1 \
         share/doc/mivora/LICENSE share/doc/mivora/README.md; do
  [ -f "$root/$f" ] || fail "not installed: /usr/$f"
done
for size in 16 24 32 48 64 128 256; do
  png=$root/share/icons/hicolor/${size}x${size}/apps/$id.png
  [ -f "$png" ] || fail "no ${size}px icon"
  # PNG header: width and height as big-endian words at bytes 16 and 20.
  dims=$(od -An --endian=big -tu4 -j16 -N8 "$png" | tr -s ' ')
  [ "$dims" = " $size $size" ] || fail "$png is not ${size}x${size}:$dims"
done
grep -qx "Exec=mivora %f" "$root/share/applications/$id.desktop" || fail "Exec line"
grep -qx "Icon=$id" "$root/share/applications/$id.desktop" || fail "Icon line"
if grep -q "^MimeType" "$root/share/applications/$id.desktop"; then fail "a MimeType line"; fi
for program in mivora mivora-cli; do
  if readelf -d "$root/bin/$program" | grep -qE 'R(UN)?PATH'; then
    fail "$program keeps a run path into the build tree"
  fi
done

# Installed programs, run from the stage without a display.
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
[ "$("$root/bin/mivora" --version)" = "mivora 1.0.0" ] || fail "mivora --version"
[ "$("$root/bin/mivora-cli" --version)" = "mivora-cli 1.0.0" ] || fail "mivora-cli --version"
help=$("$root/bin/mivora" --help)
grep -qxF "Manual: $root/share/mivora/help.html" <<<"$help" \
  || fail "the installed window does not find its manual: $(grep Manual: <<<"$help")"
cmp -s "$root/share/mivora/help.html" "$(dirname "$0")/../../res/help.html" \
  || fail "the installed manual differs from res/help.html"
echo "installed and checked under $root"
