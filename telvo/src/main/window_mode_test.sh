#!/usr/bin/env bash
# telvo's window mode as the service starts it: without a display it fails with the message; on
# a display its window is 560x315, undecorated, centred and shows the embedded page; a second
# copy exits at once; closing the window ends the run with exit code 0.
set -u
TELVO=$1
LAUNCHER=${2:-}
. "$(dirname "$0")/xvfb_session.sh"
x_session_start "$@"

fail() { echo "FAIL: $*"; for f in "$X_WORK"/*.out "$X_WORK"/*.err; do echo "--- $f"; cat "$f"; done; exit 1; }

# The parent must be named PVUService.exe: the project's launcher, or a renamed shell that
# runs telvo as its child.
if [ -z "$LAUNCHER" ] || [ ! -x "$LAUNCHER" ]; then
    cp "$(command -v bash)" "$X_WORK/PVUService.exe"
    launch() { "$X_WORK/PVUService.exe" -c '"$0" "$@"; exit $?' "$TELVO" "$@"; }
else
    launch() { "$LAUNCHER" "$TELVO" "$@"; }
fi

# 1. No display: non-zero exit and the message on standard error.
(unset DISPLAY WAYLAND_DISPLAY; launch >"$X_WORK/nodisplay.out" 2>"$X_WORK/nodisplay.err")
rc=$?
[ "$rc" != 0 ] || fail "started without a display and exited 0"
grep -q "error while running telvo application" "$X_WORK/nodisplay.err" || fail "no failure message"
[ -s "$X_WORK/nodisplay.out" ] && fail "printed on standard output"

# 2. On the display, started with a help request (which opens the window as well). The page is
# painted: the window area holds many colours, not one blank fill. Painting finishes some time
# after the window maps, so look again until it has.
# WebKit aborts its host program when the web process dies while starting ("readPIDFromPeer"),
# which happens now and then on a loaded machine whatever the program does; such a start is
# tried once more, any other failure fails the test.
painted() {
    kill -0 "$main" 2>/dev/null || return 2
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    x_shot "$X_WORK/shot.png"
    colours=$(convert "$X_WORK/shot.png" -crop "560x315+$X+$Y" +repage -format '%k' info:)
    [ "$colours" -ge 32 ]
}
attempt=0
while :; do
    attempt=$((attempt + 1))
    launch --help >"$X_WORK/main.out" 2>"$X_WORK/main.err" &
    main=$!
    colours=0
    wid=$(x_wait_window "$main") || wid=""
    [ -n "$wid" ] && x_wait "the page to be painted" 60 painted && break
    if [ "$attempt" = 1 ] && grep -q readPIDFromPeer "$X_WORK/main.err"; then
        echo "WebKit's web process died while starting; one more start: $(grep readPIDFromPeer "$X_WORK/main.err")"
        kill "$main" 2>/dev/null; wait "$main" 2>/dev/null
        continue
    fi
    [ -n "$wid" ] || fail "no window"
    kill -0 "$main" 2>/dev/null || fail "telvo ended before its page was painted"
    fail "window shows only $colours colours"
done
eval "$(xdotool getwindowgeometry --shell "$wid")"
[ "$WIDTH" = 560 ] && [ "$HEIGHT" = 315 ] || fail "window is ${WIDTH}x${HEIGHT}"
# Centred on the 1280x800 screen (openbox may round by a pixel).
[ $((X - 360)) -ge -2 ] && [ $((X - 360)) -le 2 ] || fail "x=$X not centred"
[ $((Y - 242)) -ge -2 ] && [ $((Y - 242)) -le 2 ] || fail "y=$Y not centred"
extents=$(xprop -id "$wid" _NET_FRAME_EXTENTS)
echo "$extents" | grep -q "= 0, 0, 0, 0" || fail "window manager frame: $extents"
# Outside the window the screen stays as the display left it.
corner=$(convert "$X_WORK/shot.png" -crop 1x1+5+5 -format '%[hex:p{0,0}]' info:)
inside=$(convert "$X_WORK/shot.png" -crop "560x315+$X+$Y" +repage -scale 1x1 -format '%[hex:p{0,0}]' info:)
[ "$corner" != "$inside" ] || fail "the window looks like the empty screen"

# 3. A second copy, even in the command-line mode, exits at once and prints nothing.
launch query --all >"$X_WORK/second.out" 2>"$X_WORK/second.err"
rc=$?
[ "$rc" = 0 ] || fail "second copy exited $rc"
[ -s "$X_WORK/second.out" ] && fail "second copy printed"

# 4. Closing the window ends the first run with exit code 0; the help request printed nothing.
xdotool windowclose "$wid" 2>/dev/null || xdotool key --window "$wid" alt+F4
wait "$main"
rc=$?
[ "$rc" = 0 ] || fail "exit code $rc after closing"
[ -s "$X_WORK/main.out" ] && fail "window mode printed on standard output"
echo "PASS (page shows $colours colours)"
