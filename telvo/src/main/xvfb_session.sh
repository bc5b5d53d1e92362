# Shared by the window-mode tests (sourced): a private virtual display with a window manager.
#
# x_session_start  runs in a fresh PID, mount and network namespace (re-executing the calling
#                  script there), starts Xvfb (1280x800) and openbox, exports DISPLAY and
#                  X_WORK (a scratch folder) and X_SCALE. Exits 77 (skipped) when a tool or root
#                  is missing, or fails where nothing may skip; a display or window manager that
#                  does not come up fails (exit 1).
# x_wait WHAT SECONDS COMMAND...
#                  runs COMMAND until it succeeds (0); gives up at once when it returns 2, and
#                  after SECONDS (times X_SCALE) with a message naming WHAT.
# x_wait_window [PID]
#                  waits (at most 60 s, scaled) for a visible window titled exactly "Telvo" that
#                  the window manager has framed; prints its id. Gives up once PID has ended.
# x_shot FILE      saves a screenshot of the whole screen.
#
# Limits are what a step takes on a busy two-core machine in the default build; for a program
# built with a sanitizer (the first argument of the calling script) they are four times longer.

# Where nothing may skip (TELVO_TESTS_MAY_SKIP=0, as in CI) a missing tool fails the test.
x_skip() {
    [[ ${TELVO_TESTS_MAY_SKIP:-1} == 0 ]] && x_fail "$*"
    echo "SKIP: $*"
    exit 77
}
x_fail() { echo "FAIL: $*"; exit 1; }

x_wait() {
    local what=$1 seconds=$2
    shift 2
    local end=$(($(date +%s) + seconds * X_SCALE)) rc
    while :; do
        "$@"
        rc=$?
        [ "$rc" = 0 ] || [ "$rc" = 2 ] && return "$rc"
        [ "$(date +%s)" -lt "$end" ] || { echo "timed out after $((seconds * X_SCALE)) s waiting for $what" >&2; return 1; }
        sleep 0.1
    done
}

x_session_start() {
    for tool in Xvfb openbox xdotool xprop import convert unshare; do
        command -v "$tool" >/dev/null 2>&1 || x_skip "$tool is not installed"
    done
    [ "$(id -u)" = 0 ] || x_skip "needs root for private namespaces"
    if [ -z "${X_SESSION_INNER:-}" ]; then
        X_SESSION_INNER=1 exec unshare --pid --fork --mount-proc --mount --net "$0" "$@"
    fi
    ip link set lo up 2>/dev/null || true
    # A /tmp of its own: Xvfb picks a free display by the lock files in /tmp, and from inside a
    # PID namespace another test's lock looks stale (its process id is not seen), so a shared
    # /tmp lets two tests take one display number and the same socket file. The test's own
    # files may live under /tmp (a checkout there): the top folders that hold the script and
    # its arguments are bound back from the /tmp underneath, reached through an open descriptor.
    local host_tmp path top
    exec {host_tmp}</tmp
    mount -t tmpfs -o mode=1777 tmpfs /tmp || x_fail "cannot mount a private /tmp"
    for path in "$0" "$@"; do
        [[ $path == /tmp/?* ]] || continue
        top=${path#/tmp/}
        top=${top%%/*}
        [[ -e /tmp/$top || ! -d /proc/$$/fd/$host_tmp/$top ]] && continue
        # Not canonicalized: the descriptor's path would resolve to the new, empty /tmp.
        mkdir "/tmp/$top" &&
            mount --no-canonicalize --bind "/proc/$$/fd/$host_tmp/$top" "/tmp/$top" ||
            x_fail "cannot keep /tmp/$top in sight"
    done
    exec {host_tmp}<&-
    X_WORK=$(mktemp -d)
    mkdir -p /var/lib/QXTELVO_VANILLA
    mount -t tmpfs -o mode=0700 tmpfs /var/lib/QXTELVO_VANILLA
    X_SCALE=1
    grep -qa -e __asan_init -e __tsan_init "$1" 2>/dev/null && X_SCALE=4
    export X_WORK X_SCALE
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$X_WORK/display" 2>"$X_WORK/xvfb.log" &
    X_SERVER=$!
    x_wait "Xvfb to start" 30 x_display_up || x_fail "Xvfb did not start: $(cat "$X_WORK/xvfb.log")"
    export DISPLAY=":$(cat "$X_WORK/display")"
    openbox --sm-disable >"$X_WORK/openbox.log" 2>&1 &
    X_WM=$!
    x_wait "the window manager to start" 30 x_wm_up || x_fail "openbox did not start: $(cat "$X_WORK/openbox.log")"
}

x_display_up() {
    kill -0 "$X_SERVER" 2>/dev/null || x_fail "Xvfb ended: $(cat "$X_WORK/xvfb.log")"
    [ -s "$X_WORK/display" ]
}

x_wm_up() {
    kill -0 "$X_WM" 2>/dev/null || x_fail "openbox ended: $(cat "$X_WORK/openbox.log")"
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window
}

x_window_framed() {
    kill -0 "$X_SERVER" 2>/dev/null || x_fail "Xvfb ended: $(cat "$X_WORK/xvfb.log")"
    [ -z "${1:-}" ] || kill -0 "$1" 2>/dev/null || return 2
    X_WINDOW=$(xdotool search --onlyvisible --name '^Telvo$' 2>/dev/null | head -n1)
    [ -n "$X_WINDOW" ] && xprop -id "$X_WINDOW" _NET_FRAME_EXTENTS 2>/dev/null | grep -q "="
}

x_wait_window() {
    x_wait "a visible, framed window titled Telvo" 60 x_window_framed "${1:-}" || return 1
    echo "$X_WINDOW"
}

x_shot() { import -window root "$1"; }
