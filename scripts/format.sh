#!/usr/bin/env bash
# Usage: bash scripts/format.sh [--check]
#
# clang-format over every C++ file the repository tracks (and new, unignored ones).
# `--check` reports files that differ and fails; without it the files are rewritten.
set -euo pipefail
cd "$(dirname "$0")/.."
case ${1:-} in
  '' | --check) ;;
  -h | --help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;;
  *) echo "format.sh: unknown argument $1 (see --help)" >&2; exit 2 ;;
esac
mapfile -t files < <(git ls-files -co --exclude-standard -- '*.h' '*.hpp' '*.cpp' '*.cc' | grep -v node_modules || true)
((${#files[@]})) || exit 0
if [ "${1:-}" = "--check" ]; then
  clang-format --dry-run -Werror "${files[@]}"
else
  clang-format -i "${files[@]}"
fi
