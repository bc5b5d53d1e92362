#!/usr/bin/env bash
# The main window's settings and the page bridge in the real web engine, with a probe page:
# invoke answers and rejections, ordered event bursts, the context menu and the reload keys.
set -u
PROBE=$1
. "$(dirname "$0")/xvfb_session.sh"
x_session_start "$@"

fail() { echo "FAIL: $*"; echo "--- probe output"; cat "$X_WORK/out"; echo "--- stderr"; cat "$X_WORK/err"; exit 1; }
has() { grep -qxF -- "$1" "$X_WORK/out"; }
wait_for() {
    for _ in $(seq 300); do has "$1" && return 0; sleep 0.1; done
    fail "no report \"$1\""
}

# As root, the view starts only with "--allow-run-as-system".
"$PROBE" /var/lib/QXTELVO_VANILLA --without-browser-args >"$X_WORK/out" 2>"$X_WORK/err"
rc=$?
[ "$rc" != 0 ] && grep -q "allow-run-as-system" "$X_WORK/err" || fail "started as root without the argument"

"$PROBE" /var/lib/QXTELVO_VANILLA >"$X_WORK/out" 2>"$X_WORK/err" &
probe=$!
wid=$(x_wait_window) || fail "no window"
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

# Pressing on the drag region and moving the pointer moves the window.
eval "$(xdotool getwindowgeometry --shell "$wid")"
x0=$X y0=$Y
xdotool mousemove $((X + 200)) $((Y + 20)) mousedown 1
sleep 0.3
xdotool mousemove $((X + 260)) $((Y + 80))
sleep 0.3
xdotool mousemove $((X + 300)) $((Y + 120)) mouseup 1
moved=""
for _ in $(seq 50); do
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    [ "$X" != "$x0" ] || [ "$Y" != "$y0" ] && { moved=yes; break; }
    sleep 0.1
done
[ -n "$moved" ] || fail "the drag region did not move the window"

# The page's minimize call hides the window.
# On a loaded machine the window manager may still be ending the move when the first click and
# key arrive, so focus and key are tried again until the page reports.
minimized=""
for _ in $(seq 6); do
    xdotool mousemove $((X + 280)) $((Y + 200)) click 1
    xdotool key m
    for _ in $(seq 50); do has "minimized" && { minimized=yes; break; }; sleep 0.1; done
    [ -n "$minimized" ] && break
done
[ -n "$minimized" ] || fail 'no report "minimized"'
for _ in $(seq 50); do
    xdotool search --onlyvisible --name '^Telvo$' >/dev/null 2>&1 || break
    xprop -id "$wid" _NET_WM_STATE | grep -q HIDDEN && break
    sleep 0.1
done
xprop -id "$wid" _NET_WM_STATE | grep -q HIDDEN || fail "not minimized: $(xprop -id "$wid" _NET_WM_STATE)"

# Closing the window ends the run with exit code 0.
xdotool windowclose "$wid" 2>/dev/null || xdotool key --window "$wid" alt+F4
wait "$probe"
rc=$?
[ "$rc" = 0 ] || fail "exit code $rc after closing"
echo "PASS"
