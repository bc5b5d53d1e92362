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
if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
