#!/usr/bin/env bash
# ./test.sh: installs what is missing, checks the formatting, builds and runs every
# test, then the same with the sanitizers -- everything CI runs.
# ./test.sh --fast: the same without the three-minute soak test, for a quick local run.
set -euo pipefail
cd "$(dirname "$0")"
fast=0
[ "${1:-}" = --fast ] && fast=1
scripts/deps.sh
scripts/check-format.sh
scripts/build.sh build
skip=()
[ "$fast" = 1 ] && skip=(-LE soak)
(cd build && ctest --output-on-failure -j "$(nproc)" "${skip[@]}")
if [ "${MIVORA_SKIP_SANITIZERS:-0}" != 1 ]; then
  echo "== AddressSanitizer + UndefinedBehaviorSanitizer =="
  # Everything but the benchmarks and the soak: the core, the CLI, the window and
  # their tests, the window's offscreen. Leaks are checked too.
  BUILD_TYPE=Debug scripts/build.sh build-asan -DMIVORA_SANITIZE=ON -DMIVORA_BUILD_BENCH=OFF \
    -DMIVORA_BUILD_GUI=ON
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  (cd build-asan && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" \
    -L "unit|platform|fuzz|e2e|gui")
fi
