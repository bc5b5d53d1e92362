#!/usr/bin/env bash
# dusk_warden changes the refresh rate on a real X server: Xorg with the dummy video driver, one
# connected output whose preferred size (1280x720) runs at 50, 60 and 120 Hz (beside the
# driver's own 59.86 Hz mode of that size), and an interlaced mode of that size at 100 Hz. After
# each `set` the X server itself (xrandr) must run the chosen rate, and `get --json` must report
# it as the active rate. Only modes of the running interlacing are listed: `set` keeps it.
# Xorg needs root and the dummy driver: without them the test is skipped (77), except where
# nothing may skip (TELVO_TESTS_MAY_SKIP=0, as in CI), where their absence is a failure.
# Usage: xorg_rate_test.sh path/to/dusk_warden
set -u
bin=$1

unavailable() {
    if [[ ${TELVO_TESTS_MAY_SKIP:-1} == 0 ]]; then
        echo "FAIL: $*"
        exit 1
    fi
    echo "SKIP: $*"
    exit 77
}
[[ $(id -u) == 0 ]] || unavailable "Xorg needs root"
for tool in Xorg xrandr python3; do
    command -v "$tool" >/dev/null || unavailable "$tool is not installed"
done
[[ -e /usr/lib/xorg/modules/drivers/dummy_drv.so ]] ||
    unavailable "the dummy video driver (xserver-xorg-video-dummy) is not installed"

work=$(mktemp -d)
xorg_pid=""
cleanup() {
    if [[ -n $xorg_pid ]]; then
        kill "$xorg_pid" 2>/dev/null
        wait "$xorg_pid" 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# Three rates of one size, one timing apart from the dot clock: 61.875, 74.25 and 148.5 MHz
# over 1650 x 750 pixels give exactly 50, 60 and 120 Hz. No input devices: the server needs none.
mkdir "$work/conf.d"
cat >"$work/xorg.conf" <<'EOF'
Section "ServerFlags"
    Option "AutoAddDevices" "false"
    Option "AutoEnableDevices" "false"
    Option "DontVTSwitch" "true"
EndSection
Section "Device"
    Identifier "card"
    Driver "dummy"
    VideoRam 16384
EndSection
Section "Monitor"
    Identifier "panel"
    HorizSync 5.0 - 1000.0
    VertRefresh 5.0 - 1000.0
    Modeline "1280x720@60" 74.25 1280 1390 1430 1650 720 725 730 750 +hsync +vsync
    Modeline "1280x720@50" 61.875 1280 1390 1430 1650 720 725 730 750 +hsync +vsync
    Modeline "1280x720@120" 148.5 1280 1390 1430 1650 720 725 730 750 +hsync +vsync
EndSection
Section "Screen"
    Identifier "screen"
    Device "card"
    Monitor "panel"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Modes "1280x720@60" "1280x720@50" "1280x720@120"
    EndSubSection
EndSection
EOF

fail_start() {
    echo "--- Xorg log"
    cat "$work/Xorg.log" "$work/xorg.out" 2>/dev/null | tail -n 40
    unavailable "$*"
}

# Xorg picks a free display number and writes it to descriptor 5 once it accepts clients.
Xorg -config "$work/xorg.conf" -configdir "$work/conf.d" -logfile "$work/Xorg.log" \
    -displayfd 5 -noreset -nolisten tcp -novtswitch -sharevts \
    5>"$work/display" >"$work/xorg.out" 2>&1 &
xorg_pid=$!
deadline=$((SECONDS + 60))
until [[ -s $work/display ]]; do
    kill -0 "$xorg_pid" 2>/dev/null || { xorg_pid=""; fail_start "Xorg ended while starting"; }
    ((SECONDS < deadline)) || fail_start "Xorg did not take a display within 60 s"
    sleep 0.1
done
DISPLAY=":$(head -n1 "$work/display")"
export DISPLAY
until xrandr --current 2>/dev/null | grep -q "^[^ ]* connected"; do
    ((SECONDS < deadline)) || fail_start "Xorg lists no connected output within 60 s"
    sleep 0.1
done
output=$(xrandr --current | sed -n 's/^\([^ ]*\) connected.*/\1/p' | head -n1)
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# The dummy driver refuses interlaced mode lines in its configuration, but takes one through RandR.
xrandr --newmode "1280x720i@100" 61.875 1280 1390 1430 1650 720 725 730 750 Interlace &&
    xrandr --addmode "$output" "1280x720i@100" ||
    unavailable "the X server takes no interlaced mode for $output"

# The rate the server runs on its connected output, as xrandr prints it ("120.00").
server_rate() { xrandr --current | sed -n 's/.* \([0-9]*\.[0-9]*\)\*.*/\1/p'; }

# get --json, checked to be one display; prints "<active rate>|<index of RATE>" for RATE.
listing() {
    "$bin" get --json >"$work/out" 2>"$work/err" || { cat "$work/err"; return 1; }
    python3 - "$work/out" "$1" <<'PY'
import json, sys
lines = open(sys.argv[1], encoding="utf-8").read().splitlines()
assert len(lines) == 1, f"want the one connected output, got {len(lines)} lines"
report = json.loads(lines[0])
rates = [text for _, text in report["refresh rates"]]
for want in ("50.00 Hz", "60.00 Hz", "120.00 Hz"):
    assert want in rates, f"{want} missing from {rates}"
assert "100.00 Hz" not in rates, f"the interlaced 100.00 Hz is listed: {rates}"
print(f'{report["active signal refresh rate"]}|{rates.index(sys.argv[2])}')
PY
}

start=$(listing "60.00 Hz") || fail "get --json before any set"
[[ ${start%|*} == "60.00 Hz" ]] || fail "get --json should report 60.00 Hz at the start: $start"
[[ $(server_rate) == 60.00 ]] || fail "xrandr shows $(server_rate) Hz at the start"

# Up to a rate above 60 Hz, then down to one below it: each way of choosing the rate.
for rate in "120.00 Hz" "50.00 Hz"; do
    before=$(listing "$rate") || { fail "get --json before setting $rate"; continue; }
    index=${before#*|}
    "$bin" set --monitor 0 --refresh-rate "$index" >"$work/out" 2>"$work/err"
    code=$?
    if [[ $code != 0 || -s $work/out || -s $work/err ]]; then
        fail "set --monitor 0 --refresh-rate $index: exit $code"
        cat "$work/out" "$work/err"
    fi
    [[ $(server_rate) == "${rate% Hz}" ]] ||
        fail "after setting $rate xrandr shows $(server_rate) Hz as current"
    after=$(listing "$rate") || { fail "get --json after setting $rate"; continue; }
    [[ ${after%|*} == "$rate" ]] || fail "after setting $rate get --json reports ${after%|*}"
    [[ $failures == 0 ]] && echo "ok: set $rate (index $index)"
done

# Running the interlaced mode, only it is listed.
if xrandr --output "$output" --mode "1280x720i@100"; then
    "$bin" get --json >"$work/out" 2>"$work/err" || fail "get --json on the interlaced mode"
    python3 - "$work/out" <<'PY' || fail "get --json on the interlaced mode lists another mode"
import json, sys
report = json.loads(open(sys.argv[1], encoding="utf-8").read())
assert report["refresh rates"] == [[0, "100.00 Hz"]], report["refresh rates"]
assert report["active signal refresh rate"] == "100.00 Hz", report
PY
    [[ $failures == 0 ]] && echo "ok: running the interlaced mode lists it alone"
else
    fail "xrandr cannot switch $output to the interlaced mode"
fi

((failures == 0)) || {
    echo "$failures failure(s)"
    exit 1
}
echo "all checks of $(basename "$0") passed"
