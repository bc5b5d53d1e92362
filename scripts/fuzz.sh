#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one briefly on its seed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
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
