#!/usr/bin/env bash
# Usage: bash scripts/test.sh
#
# Builds everything and runs every test: the default build (the whole programs: windows, flows,
# the page in a browser, the install), the ASan+UBSan build (unit and whole-program tests), the
# TSan build (the unit tests whose code runs on several threads) and a short run of each fuzz
# target (FUZZ_SECONDS each, default 20). With CI set (as .ci/run does) no test may skip: a
# missing tool fails the test that needs it, and a test that CTest reports as skipped or
# disabled fails the run.
# Run as root on Debian 12; it installs what it needs first (.ci/deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
case ${1:-} in
  '') ;;
  -h | --help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;;
  *) echo "test.sh: unknown argument $1 (see --help)" >&2; exit 2 ;;
esac
bash .ci/deps.sh

bash scripts/format.sh --check

jobs=$(nproc)
# CTest runs as many tests at once as the machine has cores (window tests still run alone).
export CTEST_PARALLEL_LEVEL=$jobs
# In CI every test must run: a missing tool or a dead X server fails the test that needs it.
may_skip=ON
[[ ${CI:-false} == @(false|0) ]] || may_skip=OFF

# Each build spends its time where it can find faults. The unit tests run under ASan+UBSan, which
# finds more in them than an optimised build, so the default build leaves them out and builds the
# programs and their whole-program tests; the ASan build everything but the page's browser tests
# (no C++ in them); the TSan build only the unit tests whose code runs on several threads.
for preset in default asan tsan; do
  echo "=== ${preset}: configure and build"
  options=(-DTELVO_TESTS_MAY_SKIP=$may_skip)
  [[ $preset == default ]] && options+=(-DTELVO_UNIT_TESTS=none)
  cmake --preset "$preset" "${options[@]}" >/dev/null
  targets=()
  [[ $preset == tsan ]] && targets=(--target telvo_unit_tests)
  cmake --build --preset "$preset" -j "$jobs" "${targets[@]}"
done

bash scripts/fuzz.sh

# Each test runs once; a failed test fails the run. CTest counts a skipped test (exit 77, or
# GTEST_SKIP) as no failure, and a run that found no test at all as a pass, so where nothing may
# skip its report is read for tests that did not run; a failure names the build.
for preset in default asan tsan; do
  echo "=== ${preset}: tests"
  report=$PWD/build/$preset/Testing/junit.xml
  rm -f "$report"
  ctest --preset "$preset" --output-junit "$report"
  [[ $may_skip == ON ]] || python3 scripts/every_test_ran.py --build "$preset" "$report"
done
