#!/usr/bin/env bash
# The main window's settings and the page bridge in the real web engine, with a probe page:
# invoke answers and rejections, ordered event bursts, the context menu and the reload keys.
set -u
PROBE=$1
. "$(dirname "$0")/xvfb_session.sh"
x_session_start "$@"

fail() { echo "FAIL: $*"; echo "--- probe output"; cat "$X_WORK/out"; echo "--- stderr"; cat "$X_WORK/err"; exit 1; }
has() { grep -qxF -- "$1" "$X_WORK/out"; }
wait_for() { x_wait "report \"$1\"" 30 has "$1" || fail "no report \"$1\""; }

# As root, the view starts only with "--allow-run-as-system".
"$PROBE" /var/lib/QXTELVO_VANILLA --without-browser-args >"$X_WORK/out" 2>"$X_WORK/err"
rc=$?
[ "$rc" != 0 ] && grep -q "allow-run-as-system" "$X_WORK/err" || fail "started as root without the argument"

"$PROBE" /var/lib/QXTELVO_VANILLA >"$X_WORK/out" 2>"$X_WORK/err" &
probe=$!
wid=$(x_wait_window "$probe") || fail "no window"
wait_for "ready"
wait_for "loaded:function"
wait_for "ping:pong"
wait_for 'fail:string:"it \"failed\"\nbadly"'
wait_for "unknown:command no_such_command not found"
wait_for "burst:2000:ordered"

# The initialization script blocks the context menu and the reload keys, not Control+Shift+R.
eval "$(xdotool getwindowgeometry --shell "$wid")"
xdotool mousemove $((X + 280)) $((Y + 200)) click 3
wait_for "contextmenu:blocked"
xdotool key Escape
for key in F5 ctrl+r ctrl+F5 super+r ctrl+shift+r; do xdotool key "$key"; done
wait_for "key:F5:blocked"
wait_for "key:ctrl+r:blocked"
wait_for "key:ctrl+F5:blocked"
wait_for "key:ctrl+shift+R:passed"
# Meta+R: only when the server maps a Meta modifier (Xvfb maps Super as Mod4).
if grep -q "key:meta+r" "$X_WORK/out"; then has "key:meta+r:blocked" || fail "meta+r passed"; fi
grep -q ":open" "$X_WORK/out" && fail "a context menu opened"
has "loaded:function" && [ "$(grep -c '^loaded:' "$X_WORK/out")" = 1 ] || fail "the page reloaded"

# Pressing on the drag region and moving the pointer moves the window. The move starts once the
# page's press has reached the window manager, so the pointer goes on moving until it has.
eval "$(xdotool getwindowgeometry --shell "$wid")"
x0=$X y0=$Y
xdotool mousemove $((X + 200)) $((Y + 20)) mousedown 1
step=0
dragged() {
    step=$((step + 1))
    xdotool mousemove $((x0 + 200 + step % 2 * 40 + 60)) $((y0 + 80 + step % 2 * 40))
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    [ "$X" != "$x0" ] || [ "$Y" != "$y0" ]
}
x_wait "the drag region to move the window" 30 dragged || { xdotool mouseup 1; fail "the drag region did not move the window"; }
xdotool mouseup 1

# The page's minimize call hides the window. The key reaches the page once the window has the
# focus again after the move: click into the page and press "m" until the page reports.
minimize() {
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    xdotool mousemove $((X + 280)) $((Y + 200)) click 1
    xdotool key m
    for _ in 1 2 3 4 5; do has "minimized" && return 0; sleep 0.2; done
    return 1
}
x_wait "the page's minimize call" 30 minimize || fail 'no report "minimized"'
hidden() { xprop -id "$wid" _NET_WM_STATE | grep -q HIDDEN; }
x_wait "the window to be hidden" 10 hidden ||
    fail "not minimized: $(xprop -id "$wid" _NET_WM_STATE)"

# Closing the window ends the run with exit code 0.
xdotool windowclose "$wid" 2>/dev/null || xdotool key --window "$wid" alt+F4
wait "$probe"
rc=$?
[ "$rc" = 0 ] || fail "exit code $rc after closing"
echo "PASS"
