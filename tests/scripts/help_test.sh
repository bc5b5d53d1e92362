#!/usr/bin/env bash
# Every script in scripts/ and .ci/ answers --help with its usage (first line "Usage: ...") and
# exit code 0, and an unknown argument with exit code 2, without building, formatting or
# installing anything: the tools it could start (cmake, ctest, apt-get, clang-format, ...) are
# stand-ins that record being started.
# Usage: help_test.sh SOURCE_DIR PYTHON3
set -u
src=$1 python=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

mkdir "$work/bin"
for tool in cmake ctest ninja apt-get dpkg-query clang-format git taskset node npm; do
    printf '#!/bin/sh\necho %s >>"%s/started"\nexit 1\n' "$tool" "$work" >"$work/bin/$tool"
    chmod +x "$work/bin/$tool"
done

shopt -s nullglob
scripts=("$src"/scripts/*.sh "$src"/scripts/*.py "$src"/.ci/run "$src"/.ci/deps.sh)
for script in "${scripts[@]}"; do
    name=${script#"$src"/}
    runner=bash
    [[ $script == *.py ]] && runner=$python
    rm -f "$work/started"
    PATH=$work/bin:$PATH timeout 30 "$runner" "$script" --help >"$work/out" 2>&1
    code=$?
    ((code == 0)) || fail "$name --help exited with $code: $(head -n 5 "$work/out")"
    [[ $(head -n 1 "$work/out") == "Usage: "* ]] ||
        fail "$name --help does not start with its usage: $(head -n 3 "$work/out")"
    [[ -e $work/started ]] && fail "$name --help started $(tr '\n' ' ' <"$work/started")"

    PATH=$work/bin:$PATH timeout 30 "$runner" "$script" --no-such-option >"$work/out" 2>&1
    code=$?
    ((code == 2)) || fail "$name --no-such-option exited with $code: $(head -n 5 "$work/out")"
    [[ -e $work/started ]] && fail "$name --no-such-option started $(tr '\n' ' ' <"$work/started")"
    echo "$name: usage checked"
done

((failures == 0)) || exit 1
echo "PASS: every script answers --help and refuses an unknown argument"
