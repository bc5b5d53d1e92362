#!/usr/bin/env bash
# Usage: bash .ci/deps.sh [--locks-only]
#
# Installs every Debian package that the build, the tests, the benchmarks and the demo need (as
# root). Idempotent and quiet: a second run on a prepared machine costs a few seconds.
# While another package manager run (an unattended upgrade after boot) holds apt's or dpkg's
# locks, it says so and waits, up to ten minutes.
#   --locks-only   only wait until no other run holds the locks; install nothing
set -euo pipefail
locks_only=no
case ${1:-} in
  '') ;;
  --locks-only) locks_only=yes ;;
  -h | --help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;;
  *) echo "deps.sh: unknown argument $1 (see --help)" >&2; exit 2 ;;
esac

# On a fresh machine an unattended upgrade often holds the package manager's locks for minutes
# after boot. apt-get gives up at once on a held lock, so the locks are waited for here, saying
# who holds them, and apt-get runs again when it found one taken in between. The locks and the
# limit can be changed (TELVO_DEPS_LOCKS, space-separated; TELVO_DEPS_LOCK_WAIT in seconds)
# for the test of this wait, which holds a lock of its own.
lock_wait=${TELVO_DEPS_LOCK_WAIT:-600}
apt_locks=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock
  /var/cache/apt/archives/lock)
[[ -z ${TELVO_DEPS_LOCKS:-} ]] || read -ra apt_locks <<<"$TELVO_DEPS_LOCKS"

# Prints which of apt_locks a process holds (fcntl locks, as apt and dpkg take them), if any.
lock_holder() {
  local lock inode pid
  for lock in "${apt_locks[@]}"; do
    inode=$(stat -c %i "$lock" 2>/dev/null) || continue
    pid=$(awk -v inode="$inode" '$2 == "POSIX" { n = split($6, d, ":"); if (d[n] == inode) { print $5; exit } }' /proc/locks)
    [[ -n $pid ]] && { echo "$lock is held by process $pid"; return 0; }
  done
  return 1
}

deadline=$((SECONDS + lock_wait))
wait_for_locks() {
  local holder said=""
  while holder=$(lock_holder); do
    if ((SECONDS >= deadline)); then
      echo "deps.sh: gave up after ${lock_wait}s: $holder" >&2
      return 1
    fi
    [[ $holder == "$said" ]] || echo "deps.sh: waiting for another package manager run:" \
      "$holder ($(cat "/proc/${holder##* }/comm" 2>/dev/null)), for up to ${lock_wait}s" >&2
    said=$holder
    sleep 1
  done
  [[ -z $said ]] || echo "deps.sh: the package manager is free again" >&2
}

if [[ $locks_only == yes ]]; then
  wait_for_locks
  exit
fi

packages=(
  build-essential cmake ninja-build pkg-config clang clang-format libclang-rt-14-dev
  libcurl4-openssl-dev nlohmann-json3-dev libpcre2-dev libzip-dev libbz2-dev libzstd-dev
  libssl-dev libbrotli-dev libpng-dev libcli11-dev libwebkit2gtk-4.1-dev libgtk-3-dev libxrandr-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  xvfb xauth xdotool openbox x11-utils x11-xserver-utils imagemagick
  xserver-xorg-core xserver-xorg-video-dummy
  chromium fonts-wqy-microhei curl zip unzip libarchive-tools util-linux iproute2 python3 procps openssl
)
missing=()
# The machine image may bring its own Node.js (with npm); Debian's npm conflicts with it.
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
((${#missing[@]})) || exit 0

# apt's own words about a lock that another run holds: only this script's message about the
# wait is shown.
apt_lock_lines='Could not get lock|Unable to acquire the dpkg frontend lock|Unable to lock|Waiting for cache lock|removing the lock file|is another process using it'
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs apt-get once the locks are free; a lock taken again in between is waited for once more.
# A failure for any other reason shows everything apt said.
apt_get() {
  local status
  while :; do
    wait_for_locks || return 1
    status=0
    apt-get "$@" >"$work/out" 2>"$work/err" || status=$?
    if ((status == 0)); then
      grep -vE "$apt_lock_lines" "$work/err" >&2 || true
      return 0
    fi
    if grep -qE "$apt_lock_lines" "$work/err" && ! grep -vE "$apt_lock_lines" "$work/err" |
      grep -q '^E:' && ((SECONDS < deadline)); then
      sleep 1
      continue
    fi
    cat "$work/out" "$work/err" >&2
    return "$status"
  done
}

export DEBIAN_FRONTEND=noninteractive
apt_get update -qq
apt_get install -y -qq --no-install-recommends "${missing[@]}"
