#!/usr/bin/env bash
# dusk_warden on a real X server: Xvfb on a free display number. `get --json` prints the one
# Xvfb screen as a well-formed compact JSON line with the five keys in order; `get` and `set`
# print nothing and end with 0.
# Usage: xvfb_test.sh path/to/dusk_warden
set -u
bin=$1
# A missing tool or an X server that does not start skips the test, or fails it where skipping
# is not allowed (CI).
skip() {
    [[ ${TELVO_TESTS_MAY_SKIP:-1} == 0 ]] && { echo "FAIL: $*"; exit 1; }
    echo "SKIP: $*"
    exit 77
}
command -v Xvfb >/dev/null || skip "Xvfb is not installed"
command -v python3 >/dev/null || skip "python3 is not installed"

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display number itself and writes it to the descriptor.
Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
    [[ -s $work/display ]] && break
    sleep 0.1
done
[[ -s $work/display ]] || { cat "$work/xvfb.log"; skip "Xvfb did not start"; }
export DISPLAY=":$(head -n1 "$work/display")"
failures=0

"$bin" get --json >"$work/out" 2>"$work/err"
code=$?
cat "$work/out"
cp "$work/out" "$work/before"
if [[ $code != 0 || -s $work/err ]]; then
    echo "FAIL: get --json exit $code"
    cat "$work/err"
    failures=$((failures + 1))
fi
python3 - "$work/out" <<'PY' || failures=$((failures + 1))
import json, sys
lines = open(sys.argv[1], encoding="utf-8").read().split("\n")
assert lines[-1] == "", "output must end with a line break"
lines = lines[:-1]
assert len(lines) == 1, f"want one line for the one Xvfb screen, got {len(lines)}"
report = json.loads(lines[0])
assert list(report) == ["monitor", "is_internal", "active signal refresh rate",
                        "variable refresh rate", "refresh rates"], list(report)
compact = json.dumps(report, separators=(",", ":"), ensure_ascii=False)
assert compact == lines[0], "line is not compact JSON"
assert report["is_internal"] is False
assert report["active signal refresh rate"].endswith(" Hz")
assert report["variable refresh rate"] == "unsupported"
rates = report["refresh rates"]
assert len(rates) >= 1 and all(pair[0] == i for i, pair in enumerate(rates)), rates
print("ok: get --json")
PY

for args in "get" "set --monitor 0 --refresh-rate 0" "set --monitor 0 --refresh-rate 0 --toggle-dynamic-refresh-rate" "set --monitor 1 --refresh-rate 0" "set --monitor 0 --refresh-rate 4294967295"; do
    # shellcheck disable=SC2086
    "$bin" $args >"$work/out" 2>"$work/err"
    code=$?
    if [[ $code != 0 || -s $work/out || -s $work/err ]]; then
        echo "FAIL: $args: exit $code"
        cat "$work/out" "$work/err"
        failures=$((failures + 1))
    else
        echo "ok: $args"
    fi
done

# A standard output that cannot take the line, a full device or none at all (the X connection
# must not take its number): one line on standard error, non-zero, and soon. The limit only ends
# a hang; sanitizer builds start slower.
scale=1
grep -qa -e __asan_init -e __tsan_init "$bin" && scale=4
for output in full closed; do
    case $output in
        full)
            [[ -w /dev/full ]] || continue
            timeout $((30 * scale)) "$bin" get --json >/dev/full 2>"$work/err" ;;
        closed) timeout $((30 * scale)) "$bin" get --json >&- 2>"$work/err" ;;
    esac
    code=$?
    if [[ $code == 0 || $code == 124 || $(wc -l <"$work/err") != 1 ]]; then
        echo "FAIL: get --json with a $output standard output: exit $code"
        cat "$work/err"
        failures=$((failures + 1))
    else
        echo "ok: get --json with a $output standard output"
    fi
done

# Setting the rate the screen already runs leaves the listing as it was.
"$bin" get --json >"$work/after"
cmp -s "$work/before" "$work/after" || { echo "FAIL: listing changed after set"; failures=$((failures + 1)); }
((failures == 0)) || { echo "$failures failure(s)"; exit 1; }
