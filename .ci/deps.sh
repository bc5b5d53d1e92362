#!/usr/bin/env bash
# Installs every Debian package that the build, the tests, the benchmarks and the demo need.
# Idempotent and quiet: a second run on a prepared machine costs a few seconds.
set -euo pipefail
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

# On a fresh machine an unattended upgrade often holds the package manager's locks for minutes
# after boot. apt-get waits for the dpkg lock itself (DPkg::Lock::Timeout) but not for the
# package lists' lock, so both are waited for here, saying who holds them.
lock_wait=600
apt_locks=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock
  /var/cache/apt/archives/lock)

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
    sleep 2
  done
}

# Runs apt-get once the locks are free; a lock taken again in between is waited for once more.
apt_get() {
  local status
  while :; do
    wait_for_locks || return 1
    status=0
    apt-get -o DPkg::Lock::Timeout=$((deadline > SECONDS ? deadline - SECONDS : 1)) "$@" || status=$?
    ((status == 0)) && return 0
    lock_holder >/dev/null && ((SECONDS < deadline)) || return "$status"
  done
}

export DEBIAN_FRONTEND=noninteractive
apt_get update -qq
apt_get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
