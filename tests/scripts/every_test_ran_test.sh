#!/usr/bin/env bash
# scripts/every_test_ran.py, which scripts/test.sh runs where nothing may skip, on real CTest
# reports: a run whose tests all ran passes; a test that exits 77 (SKIP_RETURN_CODE), one that
# GoogleTest skipped (the SKIP_REGULAR_EXPRESSION that gtest_discover_tests sets) and a disabled
# one each fail it and are named; a run that found no test (CTest passes it) fails it, and the
# failure names the build (--build, else the report's path).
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

echo "== a run with no test"
# CTest passes a run whose filter matches nothing; its report holds no test case.
"$ctest" --test-dir "$work/build" -R nomatch --output-junit "$work/none.xml" >"$work/ctest.out" 2>&1 ||
    fail "ctest failed the run with no test: $(cat "$work/ctest.out")"
grep -q 'tests="0"' "$work/none.xml" || fail "the report of a run with no test holds tests"
# Each row: the options before the report, and the words that must name the build.
rows=("--build sample_preset|the sample_preset build" "|$work/none.xml")
for row in "${rows[@]}"; do
    read -r -a options <<<"${row%%|*}"
    build=${row#*|}
    "$python" "$check" "${options[@]}" "$work/none.xml" >"$work/none.out" 2>&1
    code=$?
    ((code == 1)) || fail "a run with no test exited with $code: $(cat "$work/none.out")"
    grep -qF "$build" "$work/none.out" ||
        fail "a run with no test does not name $build: $(cat "$work/none.out")"
done
"$python" "$check" --build sample_preset "$work/passes.xml" >"$work/passes.out" 2>&1 ||
    fail "a run whose one test passed failed with --build: $(cat "$work/passes.out")"

((failures == 0)) || exit 1
echo "PASS: a test that did not run, or a run with no test, fails the check"
