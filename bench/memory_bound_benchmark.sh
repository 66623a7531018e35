#!/usr/bin/env bash
# A document that needs more memory than LibreOffice may use: makes a .docx whose
# word/document.xml inflates to MB megabytes of paragraphs (default 1500: about 6.5 MB on
# disk), converts it with quennivar-convert (LIMIT_MB as --render-memory-limit, else the
# default share), then a small sample after it. Prints soffice's peak memory (its largest
# resident and data size, read every 0.2 s), the reason and the time it took to fail.
# Usage: bench/memory_bound_benchmark.sh BUILD_FOLDER [MB [LIMIT_MB]]
set -euo pipefail
size=${2:-1500}
limit=${3:-}
source "$(dirname "$0")/bench_setup.sh" "$1" --small 1
doc=$work/inflating-$size.docx
python3 "$(dirname "$0")/make_inflating_docx.py" "$doc" "$size"
echo "document: $(stat -c %s "$doc") bytes on disk, word/document.xml ${size} MB inflated"
mkdir -p "$work/out"
options=()
[ -n "$limit" ] && options=(--render-memory-limit "$limit")
start=$(date +%s.%N)
"$prog/quennivar-convert" -q -o "$work/out" "${options[@]}" --report "$work/report.tsv" \
  "$doc" "$work"/in/* >"$work/log" 2>&1 &
cli=$!
peak_rss=0 peak_data=0 failed_at=
while kill -0 "$cli" 2>/dev/null; do
  for pid in $(pgrep -x soffice.bin || true); do
    grep -qs "^PPid:" /proc/"$pid"/status || continue
    read -r rss data < <(awk '/^VmHWM:/ { h = $2 } /^VmData:/ { d = $2 } END { print h + 0, d + 0 }' \
      /proc/"$pid"/status 2>/dev/null || echo 0 0)
    ((rss > peak_rss)) && peak_rss=$rss
    ((data > peak_data)) && peak_data=$data
  done
  if [ -z "$failed_at" ] && grep -qs "inflating" "$work/log"; then failed_at=$(date +%s.%N); fi
  sleep 0.2
done
wait "$cli" || true
end=$(date +%s.%N)
echo "soffice's peak: resident $((peak_rss / 1024)) MB, data $((peak_data / 1024)) MB"
[ -n "$failed_at" ] && echo "failed after $(awk -v a="$start" -v b="$failed_at" 'BEGIN { printf "%.1f", b - a }') s"
echo "the run took $(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }') s"
tail -n +2 "$work/report.tsv" | awk -F'\t' '{ n = split($1, p, "/"); print p[n] ":", $2 ";", $6, "(" $7 ")" }'
