#!/usr/bin/env bash
# Converts one set of documents in four ways and prints documents per minute for each:
#   1. quennivar-convert with its default --jobs (the number of CPUs);
#   2. quennivar-convert --jobs 1;
#   3. the window's run (one document at a time, exactly as "Start Converting" runs it);
#   4. the plain pipeline a Linux user would script: one `soffice --headless --convert-to pdf`
#      call for all files, then pdf2djvu for each PDF.
# Ratios are by rate against the plain pipeline, measured in the same run.
# Usage: bench/convert_benchmark.sh BUILD_FOLDER [DOCUMENT_FOLDER]   (default: tests/data)
#        bench/convert_benchmark.sh BUILD_FOLDER --small N          (N copies of the samples)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?build folder}" && pwd)
prog=$build/prog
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
  docs=${2:-$here/../tests/data}
  cp "$docs"/*.do* "$docs"/*.rtf "$work/in/" 2>/dev/null || true
fi
total=$(find "$work/in" -type f | wc -l)

export QUENNIVAR_REGISTRY="$work/registry.sqlite3"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
"$prog/quennivar-reg" add 'HKCU\Software\Classes\Word.Application\LocalServer' \
  /ve /d "$prog/quennivar-wordserver" /f >/dev/null
"$prog/quennivar-printers" add "Velmarist PDF Writer" "CPW2:" >/dev/null

now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { print b - a }'; }
rate() { awk -v n="$1" -v s="$2" 'BEGIN { printf "%.1f", (s > 0 ? n * 60 / s : 0) }'; }
results() { find "$1" -name '*.djvu' ! -name '.*' -size +0 | wc -l; }

# The plain pipeline first, so its soffice profile start is paid like ours.
mkdir -p "$work/plain"
start=$(now)
soffice -env:UserInstallation="file://$work/lo-profile" --headless --convert-to pdf \
  --outdir "$work/plain" "$work"/in/* >/dev/null 2>&1 || true
for pdf in "$work"/plain/*.pdf; do
  [ -e "$pdf" ] || continue
  pdf2djvu -o "${pdf%.pdf}.djvu" "$pdf" >/dev/null 2>&1 || true
  rm -f "$pdf"
done
plain=$(since "$start")

run_ours() {  # NAME ARGS...
  local name=$1
  shift
  mkdir -p "$work/$name"
  local start
  start=$(now)
  "$@" >"$work/$name.log" 2>&1 || true
  eval "${name}_s=$(since "$start")"
}
# -v: the run's CPU time is printed only then (the log also gets pdf2djvu's output).
run_ours jobs_default "$prog/quennivar-convert" -v -o "$work/jobs_default" "$work"/in/*
run_ours jobs_1 "$prog/quennivar-convert" -v -j 1 -o "$work/jobs_1" "$work"/in/*
run_ours window "$build/bench/quennivar_window_run_benchmark" "$prog" "$work/in" "$work/window"

line() {  # LABEL SECONDS FOLDER
  printf '%-28s %3d converted in %6.1f s, %6s documents/min, ratio %s\n' "$1" "$(results "$3")" \
    "$2" "$(rate "$total" "$2")" "$(awk -v a="$2" -v b="$plain" 'BEGIN { printf "%.2f", b / a }')"
}
printf 'documents: %d, CPUs: %d\n' "$total" "$(nproc)"
line "plain pipeline" "$plain" "$work/plain"
line "quennivar-convert (default)" "$jobs_default_s" "$work/jobs_default"
line "quennivar-convert -j 1" "$jobs_1_s" "$work/jobs_1"
line "window run" "$window_s" "$work/window"
for name in jobs_default jobs_1 window; do
  printf '%-28s %s\n' "cpu of $name:" "$(grep -E '^cpu' "$work/$name.log" | head -1)"
done
