#!/usr/bin/env bash
# build.sh [BUILD_DIR [extra cmake args...]]: configure and build into BUILD_DIR (default build).
# MIVORA_WERROR=ON|OFF in the environment sets the option of that name (warnings as
# errors); MIVORA_TARGETS="a b" builds only those targets.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}; shift || true
options=(-DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}")
[ -n "${MIVORA_WERROR:-}" ] && options+=(-DMIVORA_WERROR="$MIVORA_WERROR")
cmake -S . -B "$dir" -G Ninja "${options[@]}" "$@" >/dev/null
targets=()
for t in ${MIVORA_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$dir" -j "$(nproc)" "${targets[@]}"
