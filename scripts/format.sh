#!/usr/bin/env bash
# clang-format over every C++ file the repository tracks (and new, unignored ones).
# `--check` reports files that differ and fails; without it the files are rewritten.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files -co --exclude-standard -- '*.h' '*.hpp' '*.cpp' '*.cc' | grep -v node_modules || true)
((${#files[@]})) || exit 0
if [ "${1:-}" = "--check" ]; then
  clang-format --dry-run -Werror "${files[@]}"
else
  clang-format -i "${files[@]}"
fi
