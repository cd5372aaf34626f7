#!/usr/bin/env bash
# packager_configure.sh SOURCE_DIR: a packager's configure, -DBUILD_TESTING=OFF,
# succeeds with GoogleTest and Google Benchmark unavailable, defines no test and
# does not make warnings errors unless asked.
set -euo pipefail
src=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake -S "$src" -B "$out/plain" -G Ninja -DBUILD_TESTING=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
  >"$out/plain.log" 2>&1 || { cat "$out/plain.log"; fail "configure without the test libraries"; }
if grep -qiE 'gtest|benchmark' "$out/plain/build.ninja"; then fail "a test target is still built"; fi
if grep -q -- '-Werror' "$out/plain/build.ninja"; then fail "-Werror without MIVORA_WERROR"; fi
[ ! -f "$out/plain/CTestTestfile.cmake" ] || fail "tests are defined"
grep -q 'mivora-cli' "$out/plain/build.ninja" || fail "mivora-cli is not built"

cmake -S "$src" -B "$out/strict" -G Ninja -DBUILD_TESTING=OFF -DMIVORA_WERROR=ON \
  >"$out/strict.log" 2>&1 || { cat "$out/strict.log"; fail "configure with MIVORA_WERROR"; }
grep -q -- '-Werror' "$out/strict/build.ninja" || fail "MIVORA_WERROR=ON gives no -Werror"
echo "packager configure checked"
