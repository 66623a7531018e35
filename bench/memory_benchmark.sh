#!/usr/bin/env bash
# Peak memory of one quennivar-convert run with its defaults: every second the peak resident size
# (VmHWM) and the resident size (VmRSS) of the CLI and of each of its descendants (the servers,
# their sandboxes, soffice, pdf2djvu) is read from /proc. Prints, per program, how many processes
# ran, their peaks, and the CLI's resident size over the run (flat means no growth). Also the CPU
# each program took, as last seen (a process's final second is missed), and our own share: the
# CLI's and the servers' CPU against the run's time.
# Usage: bench/memory_benchmark.sh BUILD_FOLDER [DOCUMENT_FOLDER | --small N]   (e.g. --small 500)
set -euo pipefail
source "$(dirname "$0")/bench_setup.sh"

descendants() {  # PID: its children, their children, ...
  local child
  for child in $(cat /proc/"$1"/task/*/children 2>/dev/null); do
    echo "$child"
    descendants "$child"
  done
}
sample() {  # PID: "pid comm VmHWM-kB VmRSS-kB cpu-ticks"
  local stat ticks
  stat=$(cat /proc/"$1"/stat 2>/dev/null) || return 0
  # utime and stime: the 12th and 13th fields after the name, which may hold spaces.
  ticks=$(awk '{ print $12 + $13 }' <<<"${stat##*) }")
  awk -v pid="$1" -v ticks="$ticks" '/^Name:/ { name = $2 } /^VmHWM:/ { hwm = $2 }
    /^VmRSS:/ { rss = $2 } END { if (hwm) print pid, name, hwm, rss, ticks }' \
    /proc/"$1"/status 2>/dev/null || true
}

mkdir -p "$work/out"
start=$(date +%s)
"$prog/quennivar-convert" -q -o "$work/out" "$work"/in/* >"$work/log" 2>&1 &
cli=$!
while kill -0 "$cli" 2>/dev/null; do
  for pid in "$cli" $(descendants "$cli"); do
    echo "$(($(date +%s) - start)) $(sample "$pid")"
  done >>"$work/samples"
  sleep 1
done
wait "$cli" || true
seconds=$(($(date +%s) - start))

printf 'documents: %d, converted: %d, %d s, CPUs: %d, load average now: %s\n' "$total" \
  "$(find "$work/out" -name '*.djvu' ! -name '.*' | wc -l)" "$seconds" "$(nproc)" \
  "$(cut -d' ' -f1-3 /proc/loadavg)"
# Per program: processes seen, and the lowest, median and highest of their peaks.
awk 'NF == 6 { if ($4 > peak[$2]) peak[$2] = $4; name[$2] = $3 }
  END { for (p in peak) print name[p], peak[p] }' "$work/samples" | sort -k1,1 -k2,2n |
  awk '{ v[$1] = v[$1] " " $2; n[$1]++ }
    END { for (k in v) { split(substr(v[k], 2), a, " ");
      printf "%-18s %4d processes, peak VmHWM MB: lowest %d, median %d, highest %d\n", k, n[k],
        a[1] / 1024, a[int((n[k] + 1) / 2)] / 1024, a[n[k]] / 1024 } }' | sort
# The CLI's resident size at each tenth of the run.
awk -v cli="$cli" -v s="$seconds" '$2 == cli { rss[$1] = $5 }
  END { printf "quennivar-convert VmRSS MB by tenth of the run:";
    for (i = 1; i <= 10; i++) { t = int(s * i / 10); while (t > 0 && !(t in rss)) t--;
      printf " %d", rss[t] / 1024 } print "" }' "$work/samples"
# CPU per program, and our own (the CLI and the word-processor servers) as a share of one core.
awk -v s="$seconds" -v hz="$(getconf CLK_TCK)" 'NF == 6 { if ($6 > t[$2]) t[$2] = $6; name[$2] = $3 }
  END { for (p in t) cpu[name[p]] += t[p] / hz
    for (n in cpu) printf "%-18s CPU %7.2f s\n", n, cpu[n]
    own = cpu["quennivar-conve"] + cpu["quennivar-words"]
    printf "own CPU (CLI and servers): %.2f s over %d s, %.2f %% of a core\n", own, s, 100 * own / s }' \
  "$work/samples" | sort
