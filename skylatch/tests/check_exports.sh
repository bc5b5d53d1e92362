#!/usr/bin/env bash
# Checks that a shared library defines exactly the given dynamic symbols.
# Usage: check_exports.sh LIBRARY SYMBOL...
set -euo pipefail
lib=$1
shift
if ! command -v nm >/dev/null; then
  # Where skipping is not allowed (CI), a missing tool fails the check.
  [[ ${TELVO_TESTS_MAY_SKIP:-1} == 0 ]] && { echo "FAIL: nm is missing"; exit 1; }
  echo "SKIP: nm is missing"
  exit 77
fi
actual=$(nm -D --defined-only "$lib" | awk '{print $3}' | sort)
expected=$(printf '%s\n' "$@" | sort)
if [[ $actual != "$expected" ]]; then
  echo "FAIL: $lib exports"
  diff <(echo "$expected") <(echo "$actual") || true
  exit 1
fi
echo "exports of $lib: $(echo $actual)"
