#!/usr/bin/env bash
# scripts/every_test_ran.py, which scripts/test.sh runs where nothing may skip, on real CTest
# reports: a run whose tests all ran passes; a test that exits 77 (SKIP_RETURN_CODE), one that
# GoogleTest skipped (the SKIP_REGULAR_EXPRESSION that gtest_discover_tests sets) and a disabled
# one each fail it and are named.
# Usage: every_test_ran_test.sh SOURCE_DIR CMAKE CTEST PYTHON3
set -u
src=$1 cmake=$2 ctest=$3 python=$4
check=$src/scripts/every_test_ran.py

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

mkdir "$work/project"
cat >"$work/project/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.25)
project(skips NONE)
enable_testing()
add_test(NAME passes COMMAND true)
add_test(NAME exits_77 COMMAND sh -c "echo 'SKIP: no such tool'; exit 77")
set_tests_properties(exits_77 PROPERTIES SKIP_RETURN_CODE 77)
add_test(NAME gtest_skip COMMAND sh -c "echo '[  SKIPPED ] Suite.Case (0 ms)'")
set_tests_properties(gtest_skip PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
add_test(NAME disabled COMMAND true)
set_tests_properties(disabled PROPERTIES DISABLED TRUE)
EOF
"$cmake" -S "$work/project" -B "$work/build" >"$work/configure.log" 2>&1 ||
    { cat "$work/configure.log"; echo "FAIL: cannot configure the sample project"; exit 1; }

echo "== every test ran"
"$ctest" --test-dir "$work/build" -R '^passes$' --output-junit "$work/passes.xml" >/dev/null 2>&1
"$python" "$check" "$work/passes.xml" >"$work/passes.out" 2>&1 ||
    fail "a run whose one test passed failed: $(cat "$work/passes.out")"

echo "== skipped and disabled tests"
# CTest itself passes this run: skips are no failure to it.
"$ctest" --test-dir "$work/build" --output-junit "$work/all.xml" >"$work/ctest.out" 2>&1 ||
    fail "ctest failed the sample run: $(cat "$work/ctest.out")"
"$python" "$check" "$work/all.xml" >"$work/all.out" 2>&1 && fail "a run with skipped tests passed"
for name in exits_77 gtest_skip disabled; do
    grep -q "^  $name (" "$work/all.out" || fail "$name is not named: $(cat "$work/all.out")"
done
grep -q "passes" "$work/all.out" && fail "a test that ran is named: $(cat "$work/all.out")"

((failures == 0)) || exit 1
echo "PASS: a test that did not run fails the check"
