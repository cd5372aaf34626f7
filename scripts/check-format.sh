#!/usr/bin/env bash
# check-format.sh [--fix]: every C++ source of the tree against .clang-format;
# with --fix the files are formatted in place.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = --fix ]; then
  clang-format -i "${files[@]}"
else
  clang-format --dry-run --Werror "${files[@]}"
fi
