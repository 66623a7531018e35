#!/usr/bin/env bash
# Converts one set of documents twice and prints documents per minute for each way:
#   1. quennivar-convert (one run over all documents);
#   2. the plain pipeline a Linux user would script: one `soffice --headless --convert-to pdf`
#      call for all files, then pdf2djvu for each PDF.
# Usage: bench/convert_benchmark.sh PROGRAM_FOLDER [DOCUMENT_FOLDER]   (default: tests/data)
#        bench/convert_benchmark.sh PROGRAM_FOLDER --small N   (N copies of the samples)
set -euo pipefail
prog=$(cd "${1:?program folder}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/in"
if [ "${2:-}" = "--small" ]; then
  count=${3:-60}
  mapfile -t samples < <(find "$prog/Samples" -type f | sort)
  for ((i = 0; i < count; i++)); do
    s=${samples[i % ${#samples[@]}]}
    cp "$s" "$work/in/$(printf '%03d' "$i")-$(basename "$s")"
  done
else
  documents=${2:-$(dirname "$0")/../tests/data}
  cp "$documents"/*.do* "$documents"/*.rtf "$work/in/" 2>/dev/null || true
fi
total=$(find "$work/in" -type f | wc -l)

export QUENNIVAR_REGISTRY="$work/registry.sqlite3"
"$prog/quennivar-reg" add 'HKCU\Software\Classes\Word.Application\LocalServer' \
  /ve /d "$prog/quennivar-wordserver" /f >/dev/null
"$prog/quennivar-printers" add "Velmarist PDF Writer" "CPW2:" >/dev/null

now() { date +%s.%N; }
rate() { awk -v n="$1" -v s="$2" 'BEGIN { printf "%.1f", (s > 0 ? n * 60 / s : 0) }'; }

mkdir -p "$work/ours"
start=$(now)
"$prog/quennivar-convert" --output-folder "$work/ours" "$work/in" >"$work/ours.log" 2>&1 || true
ours=$(awk -v a="$start" -v b="$(now)" 'BEGIN { print b - a }')
ours_ok=$(find "$work/ours" -name '*.djvu' -size +0 | wc -l)

mkdir -p "$work/plain"
start=$(now)
soffice -env:UserInstallation="file://$work/lo-profile" --headless --convert-to pdf \
  --outdir "$work/plain" "$work"/in/* >/dev/null 2>&1 || true
for pdf in "$work"/plain/*.pdf; do
  [ -e "$pdf" ] || continue
  pdf2djvu -o "${pdf%.pdf}.djvu" "$pdf" >/dev/null 2>&1 || true
  rm -f "$pdf"
done
plain=$(awk -v a="$start" -v b="$(now)" 'BEGIN { print b - a }')
plain_ok=$(find "$work/plain" -name '*.djvu' -size +0 | wc -l)

printf 'documents: %d\n' "$total"
printf 'quennivar-convert: %d converted in %.1f s, %s documents/min\n' "$ours_ok" "$ours" \
  "$(rate "$total" "$ours")"
printf 'plain pipeline:    %d converted in %.1f s, %s documents/min\n' "$plain_ok" "$plain" \
  "$(rate "$total" "$plain")"
awk -v a="$ours" -v b="$plain" 'BEGIN { printf "ratio (ours / plain, by rate): %.2f\n", b / a }'
grep -E '^cpu|converted, ' "$work/ours.log" || true
