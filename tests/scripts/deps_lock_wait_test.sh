#!/usr/bin/env bash
# .ci/deps.sh and a package manager run that holds apt's locks, played by a lock file of the
# test's own (TELVO_DEPS_LOCKS) that a helper holds with an fcntl lock, as apt and dpkg take them:
#   - it says which lock which process holds, waits, and goes on once the lock is released;
#   - with a short limit it gives up and says so;
#   - apt's own complaints about a lock are not shown, while an error for any other reason is.
# The wait runs alone (--locks-only); the apt-get cases run the whole script with a PATH that
# holds only a scripted apt-get, a dpkg-query that finds nothing installed and the few tools
# the script uses, so nothing is installed.
# Usage: deps_lock_wait_test.sh SOURCE_DIR
set -u
deps=$1/.ci/deps.sh

work=$(mktemp -d)
holder_pid=""
deps_pid=""
cleanup() {
    [[ -n $deps_pid ]] && kill "$deps_pid" 2>/dev/null
    [[ -n $holder_pid ]] && kill "$holder_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
lock=$work/lock
touch "$lock"

# Takes the lock in a helper process; $holder_pid is the process that holds it.
hold_lock() {
    mkfifo "$work/held"
    python3 -c '
import fcntl, os, signal, sys
with open(sys.argv[1], "w") as lock:
    fcntl.lockf(lock, fcntl.LOCK_EX)
    with open(sys.argv[2], "w") as held:
        held.write(str(os.getpid()))
    signal.pause()  # holds the lock until it is ended
' "$lock" "$work/held" &
    holder_pid=$(cat "$work/held")
    rm -f "$work/held"
}
release_lock() {
    kill "$holder_pid"
    wait "$holder_pid" 2>/dev/null
    holder_pid=""
}
# Waits (at most 60 s) until FILE contains TEXT.
wait_for_text() {
    local file=$1 text=$2
    for _ in $(seq 600); do
        grep -qF -- "$text" "$file" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}

echo "== a held lock is waited for, and the wait ends when it is released"
hold_lock
TELVO_DEPS_LOCKS=$lock TELVO_DEPS_LOCK_WAIT=120 bash "$deps" --locks-only >"$work/wait.out" 2>&1 &
deps_pid=$!
said="deps.sh: waiting for another package manager run: $lock is held by process $holder_pid ("
wait_for_text "$work/wait.out" "$said" || fail "deps.sh did not say that it waits: $(cat "$work/wait.out")"
kill -0 "$deps_pid" 2>/dev/null || fail "deps.sh ended while the lock was held: $(cat "$work/wait.out")"
release_lock
wait "$deps_pid"
code=$?
deps_pid=""
((code == 0)) || fail "deps.sh ended with $code after the lock was released: $(cat "$work/wait.out")"
grep -qF "deps.sh: the package manager is free again" "$work/wait.out" ||
    fail "deps.sh did not say that the lock is free: $(cat "$work/wait.out")"

echo "== a lock held past the limit: it gives up"
hold_lock
TELVO_DEPS_LOCKS=$lock TELVO_DEPS_LOCK_WAIT=1 bash "$deps" --locks-only >"$work/limit.out" 2>&1
code=$?
((code != 0)) || fail "deps.sh gave up with exit code 0"
grep -qF "deps.sh: gave up after 1s: $lock is held by process $holder_pid" "$work/limit.out" ||
    fail "deps.sh did not say that it gave up: $(cat "$work/limit.out")"
release_lock

# A PATH on which deps.sh finds no package installed and a scripted apt-get; nothing else that
# could install anything is on it.
mkdir "$work/bin"
for tool in awk cat grep mktemp rm sleep stat; do
    ln -s "$(command -v "$tool")" "$work/bin/$tool"
done
printf '#!/bin/sh\nexit 1\n' >"$work/bin/dpkg-query"
# $work/apt-script says what apt-get does at each call: one line per call, "lock" (fails as apt
# does when another run took the lock), "ok" (passes, with a warning) or "error".
cat >"$work/bin/apt-get" <<EOF
#!/bin/bash
read -r what <"$work/apt-script" || what=ok
sed -i 1d "$work/apt-script"
echo "\$*" >>"$work/apt-calls"
case \$what in
    lock)
        echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)" >&2
        echo "N: Be aware that removing the lock file is not a solution and may break your system." >&2
        echo "E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), is another process using it?" >&2
        exit 100 ;;
    error)
        echo "E: Unable to locate package no-such-package" >&2
        exit 100 ;;
    *)
        echo "W: a warning that stays visible" >&2 ;;
esac
EOF
ln -s /usr/bin/sed "$work/bin/sed"
chmod +x "$work/bin/dpkg-query" "$work/bin/apt-get"
run_deps() {
    rm -f "$work/apt-calls"
    PATH=$work/bin TELVO_DEPS_LOCKS=$lock TELVO_DEPS_LOCK_WAIT=120 /bin/bash "$deps" >"$work/apt.out" 2>&1
}

echo "== apt-get finds a lock taken after the wait: its complaint is not shown, it runs again"
printf 'lock\nok\nok\n' >"$work/apt-script"
run_deps
code=$?
((code == 0)) || fail "deps.sh ended with $code: $(cat "$work/apt.out")"
grep -qE "Could not get lock|Unable to acquire|removing the lock file" "$work/apt.out" &&
    fail "apt's lock complaint was shown: $(cat "$work/apt.out")"
grep -qF "W: a warning that stays visible" "$work/apt.out" || fail "apt's warning was not shown"
commands=$(awk '{ for (i = 1; i <= NF; i++) if ($i == "update" || $i == "install") { print $i; next } }' "$work/apt-calls")
[[ $(echo $commands) == "update update install" ]] ||
    fail "apt-get was not run again after the lock: $(cat "$work/apt-calls")"

echo "== apt-get fails for another reason: its error is shown"
printf 'ok\nerror\n' >"$work/apt-script"
run_deps
code=$?
((code != 0)) || fail "deps.sh passed although apt-get failed"
grep -qF "E: Unable to locate package no-such-package" "$work/apt.out" ||
    fail "apt's error was not shown: $(cat "$work/apt.out")"

((failures == 0)) || exit 1
echo "PASS: deps.sh waits for apt's locks and shows only its own words about them"
