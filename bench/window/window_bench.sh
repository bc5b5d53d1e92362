#!/usr/bin/env bash
# Window cold start to first paint and RSS of the process tree, telvo against a bare WebKitGTK
# window with the same page, each run 5 times alternately on a private Xvfb + openbox (root).
# Prints medians and the ratios telvo/bare (target <= 1.2 for both). Not pass/fail.
#
# Usage: window_bench.sh <telvo> <bare_webview> <first_paint> <built page folder>
set -u
TELVO=$1 BARE=$2 PROBE=$3 PAGE=$4
. "$(dirname "$0")/../../telvo/src/main/xvfb_session.sh"
x_session_start "$@"
cp "$(command -v bash)" "$X_WORK/PVUService.exe"
# telvo must be the child of a process named PVUService.exe; the bash copy runs it as one.
cat >"$X_WORK/telvo_under_service" <<EOS
#!/bin/sh
exec "$X_WORK/PVUService.exe" -c '"\$0"; exit \$?' "$TELVO"
EOS
chmod +x "$X_WORK/telvo_under_service"

median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
for i in 1 2 3 4 5; do
    "$PROBE" "$X_WORK/telvo_under_service" >>"$X_WORK/telvo.txt"
    "$PROBE" "$BARE" "$PAGE" >>"$X_WORK/bare.txt"
done
tp=$(grep first_paint_ms "$X_WORK/telvo.txt" | cut -d= -f2 | median)
tr=$(grep rss_kb "$X_WORK/telvo.txt" | cut -d= -f2 | median)
bp=$(grep first_paint_ms "$X_WORK/bare.txt" | cut -d= -f2 | median)
br=$(grep rss_kb "$X_WORK/bare.txt" | cut -d= -f2 | median)
echo "first paint: telvo ${tp} ms, bare ${bp} ms, ratio $(awk -v a="$tp" -v b="$bp" 'BEGIN{printf "%.2f", a/b}')"
echo "tree RSS:    telvo ${tr} kB, bare ${br} kB, ratio $(awk -v a="$tr" -v b="$br" 'BEGIN{printf "%.2f", a/b}')"
