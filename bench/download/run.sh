#!/usr/bin/env bash
# Download engine next to the standard tools: a package download against `curl -o`, the digest
# against `openssl dgst -sha256`, unpacking against `bsdtar -xf` (time and peak memory).
# Not pass/fail: prints the figures. Sizes in MiB are configurable for a quick run:
#   SIZE_MIB=64 ARCHIVE_MIB=48 bench/download/run.sh
# It builds its two programs in BUILD_DIR (default build/default, the default preset's folder).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${BUILD_DIR:-build/default}
size_mib=${SIZE_MIB:-1024}
archive_mib=${ARCHIVE_MIB:-1024}
runs=${RUNS:-3}
cmake --build "$build" --target telvo_bench_download telvo_bench_file_server >/dev/null
bench="$build/bench/download/telvo_bench_download"
server_bin="$build/bench/download/telvo_bench_file_server"

# Memory-backed by default, so that disk write-back does not blur the figures.
work=$(mktemp -d "${BENCH_DIR:-/dev/shm}/telvo-bench-XXXXXX")
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

best() { sort -n | head -1; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
less() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; }
field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p"; }

echo "== data: package ${size_mib} MiB, archive ${archive_mib} MiB, best of ${runs}"
mkdir -p "$work/root"
"$bench" make-package "$size_mib" "$work/root/pkg.bin"
sum=$(openssl dgst -sha256 -r "$work/root/pkg.bin" | cut -d' ' -f1)
mkfifo "$work/port"
"$server_bin" "$work/root" >"$work/port" &
server_pid=$!
port=$(head -1 "$work/port")
url="http://127.0.0.1:$port/pkg.bin"

# Interleaved, so that both see the same machine load.
: >"$work/curl.t"; : >"$work/telvo.t"; : >"$work/transfer.t"
for _ in $(seq "$runs"); do
  rm -f "$work/curl.bin"; rm -rf "$work/data"
  "$bench" measure curl -s -o "$work/curl.bin" "$url" | field seconds >>"$work/curl.t"
  line=$("$bench" download "$url" "$sum" "$work/data")
  echo "$line" | field seconds >>"$work/telvo.t"
  echo "$line" | field transfer >>"$work/transfer.t"
  events=$(echo "$line" | field events)
done
curl_t=$(best <"$work/curl.t"); telvo_t=$(best <"$work/telvo.t"); transfer_t=$(best <"$work/transfer.t")
echo "download: telvo ${telvo_t}s with check, ${transfer_t}s transfer  curl -o ${curl_t}s"
echo "          throughput ratio $(ratio "$curl_t" "$telvo_t") with check, $(ratio "$curl_t" "$transfer_t") transfer only  (events per attempt: $events)"

openssl_t=$(for _ in $(seq "$runs"); do
  "$bench" measure openssl dgst -sha256 "$work/root/pkg.bin" | field seconds
done | best)
digest_t=$(for _ in $(seq "$runs"); do "$bench" digest "$work/root/pkg.bin" | field seconds; done | best)
echo "digest:   telvo ${digest_t}s  openssl ${openssl_t}s  throughput ratio $(ratio "$openssl_t" "$digest_t")"
rm -rf "$work/root" "$work/data" "$work/curl.bin"

"$bench" make-archive "$archive_mib" "$work/pkg.zip"
bsd_t=; bsd_rss=
for _ in $(seq "$runs"); do
  rm -rf "$work/bsd" && mkdir "$work/bsd"
  line=$("$bench" measure bsdtar -xf "$work/pkg.zip" -C "$work/bsd")
  t=$(echo "$line" | field seconds); bsd_rss=$(echo "$line" | field peak_rss_kib)
  if [ -z "$bsd_t" ] || less "$t" "$bsd_t"; then bsd_t=$t; fi
done
unzip_t=; unzip_rss=
for _ in $(seq "$runs"); do
  rm -rf "$work/out"
  line=$("$bench" unzip "$work/pkg.zip" "$work/out")
  t=$(echo "$line" | field seconds); unzip_rss=$(echo "$line" | field peak_rss_kib)
  if [ -z "$unzip_t" ] || less "$t" "$unzip_t"; then unzip_t=$t; fi
done
echo "unpack:   telvo ${unzip_t}s (peak RSS ${unzip_rss} KiB)  bsdtar ${bsd_t}s (peak RSS ${bsd_rss} KiB)  time ratio $(ratio "$unzip_t" "$bsd_t")"
