#!/usr/bin/env bash
# Usage: bash scripts/fuzz.sh
#
# Builds the libFuzzer targets with clang (the fuzz preset, in build/fuzz) and runs each one on
# its seed corpus for FUZZ_SECONDS seconds (default 20).
set -euo pipefail
cd "$(dirname "$0")/.."
case ${1:-} in
  '') ;;
  -h | --help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;;
  *) echo "fuzz.sh: unknown argument $1 (see --help)" >&2; exit 2 ;;
esac
seconds=${FUZZ_SECONDS:-20}
cmake --preset fuzz >/dev/null
mapfile -t targets < <(cmake --build --preset fuzz --target help | sed -n 's/^\(fuzz_[A-Za-z0-9_]*\):.*/\1/p')
((${#targets[@]})) || { echo "no fuzz targets"; exit 0; }
cmake --build --preset fuzz -j "$(nproc)" --target "${targets[@]}"
shopt -s nullglob
for target in build/fuzz/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus=$(mktemp -d)
  seeds="fuzz/corpus/${name#fuzz_}"
  [ -d "$seeds" ] && cp -r "$seeds"/. "$corpus"/
  echo "=== fuzz: ${name} for ${seconds}s"
  (cd "$corpus" && "$OLDPWD/$target" -max_total_time="$seconds" -print_final_stats=0 "$corpus" \
    >"$corpus/log" 2>&1) || { tail -n 40 "$corpus/log"; exit 1; }
  rm -rf "$corpus"
done
