#!/usr/bin/env bash
# Usage: bash scripts/functional_under_load.sh [--preset asan] [--rounds 20] [--cores 0,1]
#                                              [-R REGEX] [--no-load]
#
# Runs the functional tests (the real window under Xvfb above all) again and again on a small,
# busy machine: everything is pinned to two cores on which two CPU-bound loops run as well, so
# telvo, WebKit, Xvfb and the tests get about a third of two cores. Stops at the first failed
# round and says which round it was; the loops end with the script.
# The build folder of the preset must be built (cmake --build --preset <preset>). Run as root.
set -euo pipefail
cd "$(dirname "$0")/.."

preset=asan
rounds=20
cores=0,1
regex=()
load=yes
while [ $# -gt 0 ]; do
    case $1 in
        --preset) preset=$2; shift 2 ;;
        --rounds) rounds=$2; shift 2 ;;
        --cores) cores=$2; shift 2 ;;
        -R) regex=(-R "$2"); shift 2 ;;
        --no-load) load=no; shift ;;
        -h|--help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;;
        *) echo "functional_under_load.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done
build=build/$preset
[ -f "$build/CTestTestfile.cmake" ] || { echo "no tests in $build: build the $preset preset first" >&2; exit 2; }

loops=()
stop_load() {
    for pid in "${loops[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${loops[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap stop_load EXIT
trap 'exit 130' INT TERM
if [ "$load" = yes ]; then
    IFS=, read -ra core_list <<<"$cores"
    for core in "${core_list[@]}"; do
        taskset -c "$core" sh -c 'while :; do :; done' &
        loops+=("$!")
    done
fi

start=$(date +%s)
for round in $(seq "$rounds"); do
    began=$(date +%s)
    if ! taskset -c "$cores" ctest --test-dir "$build" -L functional "${regex[@]}" \
        --output-on-failure -j 2; then
        echo "=== round $round of $rounds FAILED after $(($(date +%s) - began)) s"
        exit 1
    fi
    echo "=== round $round of $rounds passed in $(($(date +%s) - began)) s"
done
echo "=== all $rounds rounds passed in $(($(date +%s) - start)) s (load: $load, cores $cores, $preset)"
