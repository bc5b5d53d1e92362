# Shared by the window-mode tests (sourced): a private virtual display with a window manager.
#
# x_session_start  runs in a fresh PID, mount and network namespace (re-executing the calling
#                  script there), starts Xvfb (1280x800) and openbox, exports DISPLAY and
#                  X_WORK (a scratch folder). Exits 77 (skipped) when a tool or root is missing.
# x_wait_window    waits (polling, at most 60 s) for a visible window titled exactly "Telvo";
#                  prints its id.
# x_shot FILE      saves a screenshot of the whole screen.

x_skip() { echo "SKIP: $*"; exit 77; }

x_session_start() {
    for tool in Xvfb openbox xdotool xprop import convert unshare; do
        command -v "$tool" >/dev/null 2>&1 || x_skip "$tool is not installed"
    done
    [ "$(id -u)" = 0 ] || x_skip "needs root for private namespaces"
    if [ -z "${X_SESSION_INNER:-}" ]; then
        X_SESSION_INNER=1 exec unshare --pid --fork --mount-proc --mount --net "$0" "$@"
    fi
    ip link set lo up 2>/dev/null || true
    X_WORK=$(mktemp -d)
    mkdir -p /var/lib/QXTELVO_VANILLA
    mount -t tmpfs -o mode=0700 tmpfs /var/lib/QXTELVO_VANILLA
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$X_WORK/display" 2>"$X_WORK/xvfb.log" &
    for _ in $(seq 100); do [ -s "$X_WORK/display" ] && break; sleep 0.1; done
    [ -s "$X_WORK/display" ] || x_skip "Xvfb did not start: $(cat "$X_WORK/xvfb.log")"
    export DISPLAY=":$(cat "$X_WORK/display")"
    openbox --sm-disable >"$X_WORK/openbox.log" 2>&1 &
    for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.1; done
    export X_WORK
}

x_wait_window() {
    local id=""
    for _ in $(seq 600); do
        id=$(xdotool search --onlyvisible --name '^Telvo$' 2>/dev/null | head -n1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}

x_shot() { import -window root "$1"; }
