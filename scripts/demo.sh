#!/usr/bin/env bash
# Usage: bash scripts/demo.sh [--build-dir DIR] [--out DIR]
#
# The main job, locally on a fresh Debian 12 machine (as root): installs what is needed,
# builds telvo, the test update server and the PVUService.exe launcher, then shows the whole
# update flow against sample packages with fixture machine facts (both rows offer an update):
#   1. `telvo query --all` under the launcher prints the update mask (3);
#   2. the window: on your display when DISPLAY is set (you click through it), otherwise on a
#      private Xvfb display, driven and narrated automatically, with screenshots.
#   --build-dir DIR  where to build (default build/default, the default preset's folder)
#   --out DIR        the folder for its screenshots and logs (default: a new one under /tmp,
#                    named at the end)
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=build/default
out=()
while [ $# -gt 0 ]; do
    case $1 in
        --build-dir) build_dir=$2; shift 2 ;;
        --out) out=(--out "$2"); shift 2 ;;
        -h|--help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;;
        *) echo "demo.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done
if [ "$(id -u)" != 0 ]; then
    echo "demo.sh: run as root: it installs packages and runs telvo in private namespaces" >&2
    exit 1
fi

echo "== Installing Debian packages (.ci/deps.sh)"
bash .ci/deps.sh

echo "== Building telvo, telvo-test-server and PVUService.exe in $build_dir"
targets=(telvo telvo-test-server pvuservice_launcher)
if [ "$build_dir" = build/default ]; then
    cmake --preset default >/dev/null
    cmake --build --preset default --target "${targets[@]}"
else
    cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$build_dir" --target "${targets[@]}"
fi

exec /usr/bin/python3 tests/e2e/flow/demo.py \
    --telvo "$build_dir/telvo/src/main/telvo" \
    --server "$build_dir/tests/update_server/telvo-test-server" \
    --launcher "$build_dir/tests/bin/PVUService.exe" "${out[@]}"
