#!/usr/bin/env bash
# Builds everything and runs every test: the default build (all tests), the ASan+UBSan build
# (all tests), the TSan build (unit tests) and a short run of each fuzz target.
# Run as root on Debian 12; it installs what it needs first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash .ci/deps.sh

bash scripts/format.sh --check

jobs=$(nproc)
for preset in default asan tsan; do
  echo "=== ${preset}: configure and build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done

bash scripts/fuzz.sh

# Each test runs once; a failed test fails the run.
for preset in default asan tsan; do
  echo "=== ${preset}: tests"
  ctest --preset "$preset"
done
