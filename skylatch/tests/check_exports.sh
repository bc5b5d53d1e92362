#!/usr/bin/env bash
# Checks that a shared library defines exactly the given dynamic symbols.
# Usage: check_exports.sh LIBRARY SYMBOL...
set -euo pipefail
lib=$1
shift
command -v nm >/dev/null || { echo "SKIP: nm is missing"; exit 77; }
actual=$(nm -D --defined-only "$lib" | awk '{print $3}' | sort)
expected=$(printf '%s\n' "$@" | sort)
if [[ $actual != "$expected" ]]; then
  echo "FAIL: $lib exports"
  diff <(echo "$expected") <(echo "$actual") || true
  exit 1
fi
echo "exports of $lib: $(echo $actual)"
