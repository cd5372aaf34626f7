#!/usr/bin/env bash
# deb_package.sh BUILD_DIR: `cpack -G DEB` on the build, then the package's control
# fields: library dependencies computed from the programs, maintainer, section,
# description; and its files.
set -euo pipefail
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB -B "$out" --config "$build/CPackConfig.cmake" >"$out/cpack.log" 2>&1 \
  || { cat "$out/cpack.log"; fail "cpack"; }
debs=("$out"/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "no single .deb in $out"
deb=${debs[0]}
[ "$(basename "$deb")" = "mivora_1.0.0_$(dpkg --print-architecture).deb" ] \
  || fail "package file name $(basename "$deb")"
dpkg-deb -I "$deb"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = mivora ] || fail "Package"
[ "$(field Version)" = 1.0.0 ] || fail "Version"
[ "$(field Section)" = electronics ] || fail "Section"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^\>]+@[^\>]+\>$ ]] || fail "Maintainer: $(field Maintainer)"
description=$(field Description)
[ "$(head -n 1 <<<"$description")" = "Logger for a handheld digital thermometer on a serial port" ] \
  || fail "Description summary"
[ "$(wc -l <<<"$description")" -ge 3 ] || fail "no long description"
awk 'length > 80 { bad = 1 } END { exit bad }' <<<"$description" || fail "description lines over 80"
depends=$(field Depends)
for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6printsupport6 \
           libqt6serialport6; do
  # shlibdeps writes each with a version: "libqt6core6 (>= 6.4.0)".
  pattern="(^|, )${lib//+/\\+}(:[a-z0-9]+)? \(>= [^)]+\)"
  grep -qE "$pattern" <<<"$depends" || fail "Depends lacks $lib: $depends"
done

files=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in ./usr/bin/mivora ./usr/bin/mivora-cli ./usr/share/mivora/help.html \
         ./usr/share/applications/io.github.mivora.Mivora.desktop \
         ./usr/share/metainfo/io.github.mivora.Mivora.metainfo.xml \
         ./usr/share/man/man1/mivora.1; do
  grep -qxF "$f" <<<"$files" || fail "the package lacks $f"
done
echo "package $deb checked"
