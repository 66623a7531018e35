#!/usr/bin/env bash
# Converts one set of documents in four ways and prints documents per minute for each:
#   1. quennivar-convert with its defaults (--jobs: the number of CPUs; --render-jobs: its rule);
#   2. quennivar-convert --render-jobs 1 (one render stage, as before several renders);
#   3. quennivar-convert --jobs 1;
#   4. the window's run (one document at a time, exactly as "Start Converting" runs it);
#   5. the plain pipeline a Linux user would script: one `soffice --headless --convert-to pdf`
#      call for all files, then pdf2djvu for each PDF.
# Each way runs three times, in turns; its median time is shown. Ratios are by rate against the
# plain pipeline's median.
# Usage: bench/convert_benchmark.sh BUILD_FOLDER [DOCUMENT_FOLDER]   (default: tests/data)
#        bench/convert_benchmark.sh BUILD_FOLDER --small N          (N copies of the samples)
set -euo pipefail
source "$(dirname "$0")/bench_setup.sh"

now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { print b - a }'; }
rate() { awk -v n="$1" -v s="$2" 'BEGIN { printf "%.1f", (s > 0 ? n * 60 / s : 0) }'; }
results() { find "$1" -name '*.djvu' ! -name '.*' -size +0 | wc -l; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# The plain pipeline, its soffice profile made afresh each time as ours is. Its temporary
# files go to the work folder, which goes at the end.
plain_way() {
  rm -rf "$work/lo-profile"
  TMPDIR=$work soffice -env:UserInstallation="file://$work/lo-profile" --headless --convert-to pdf \
    --outdir "$work/plain" "$work"/in/* >/dev/null 2>&1 || true
  for pdf in "$work"/plain/*.pdf; do
    [ -e "$pdf" ] || continue
    pdf2djvu -o "${pdf%.pdf}.djvu" "$pdf" >/dev/null 2>&1 || true
    rm -f "$pdf"
  done
}

ways=(plain jobs_default render_1 jobs_1 window)
declare -A times labels
labels=([plain]="plain pipeline" [jobs_default]="quennivar-convert (default)"
  [render_1]="quennivar-convert --render-jobs 1" [jobs_1]="quennivar-convert -j 1"
  [window]="window run")
run_way() {  # NAME
  local name=$1 start
  rm -rf "${work:?}/$name"
  mkdir -p "$work/$name"
  start=$(now)
  case $name in
    plain) plain_way ;;
    # -v: the run's CPU time is printed only then (the log also gets pdf2djvu's output).
    jobs_default) "$prog/quennivar-convert" -v -o "$work/$name" "$work"/in/* ;;
    render_1) "$prog/quennivar-convert" -v --render-jobs 1 -o "$work/$name" "$work"/in/* ;;
    jobs_1) "$prog/quennivar-convert" -v -j 1 -o "$work/$name" "$work"/in/* ;;
    window) "$build/bench/quennivar_window_run_benchmark" "$prog" "$work/in" "$work/$name" ;;
  esac >"$work/$name.log" 2>&1 || true
  times[$name]="${times[$name]:-} $(since "$start")"
}
for round in 1 2 3; do
  for name in "${ways[@]}"; do run_way "$name"; done
done

printf 'documents: %d, CPUs: %d, load average now: %s\n' "$total" "$(nproc)" \
  "$(cut -d' ' -f1-3 /proc/loadavg)"
# shellcheck disable=SC2086
plain=$(median ${times[plain]})
for name in "${ways[@]}"; do
  # shellcheck disable=SC2086
  s=$(median ${times[$name]})
  printf '%-34s %3d converted, median %6.1f s (of%s), %6s documents/min, ratio %s\n' \
    "${labels[$name]}" "$(results "$work/$name")" "$s" "${times[$name]}" "$(rate "$total" "$s")" \
    "$(awk -v a="$s" -v b="$plain" 'BEGIN { printf "%.2f", b / a }')"
done
for name in jobs_default render_1 jobs_1 window; do
  printf '%-34s %s\n' "cpu of $name (last run):" "$(grep -E '^cpu' "$work/$name.log" | head -1)"
done
