#!/usr/bin/env bash
# How each way of bounding LibreOffice's memory fares, on plain soffice converting a small
# document and one that inflates (MB megabytes of paragraphs, default 300) under LIMIT_MB
# (default 1024): RLIMIT_AS, RLIMIT_DATA (what the server uses), and a memory cgroup where
# one can be made here (cgroup v2 with the memory controller delegated, or v1 as root). Prints,
# per way: whether the small document converts, how soffice ended on the large one, after how
# long, and what the cgroup counted. Nothing is asserted.
# Usage: bench/memory_limit_mechanisms.sh [MB [LIMIT_MB]]
set -uo pipefail
size=${1:-300}
limit_mb=${2:-1024}
limit=$((limit_mb * 1024 * 1024))
here=$(cd "$(dirname "$0")" && pwd)
soffice=/usr/lib/libreoffice/program/soffice.bin
work=$(mktemp -d)
# soffice's temporary files go here; the pipes a killed soffice leaves in /tmp are removed at exit.
export TMPDIR=$work
pipes_before=$(ls /tmp/OSL_PIPE_"$(id -u)"_* 2>/dev/null)
cgroup=
cleanup() {
  [ -n "$cgroup" ] && rmdir "$cgroup" 2>/dev/null
  rm -rf "$work"
  for pipe in /tmp/OSL_PIPE_"$(id -u)"_SingleOfficeIPC_*; do
    [ -S "$pipe" ] && ! grep -qxF "$pipe" <<<"$pipes_before" && rm -f "$pipe"
  done
}
trap cleanup EXIT
cp "$here/../tests/data/pandoc__tables.docx" "$work/small.docx"
python3 "$here/make_inflating_docx.py" "$work/large.docx" "$size"
# A profile made once, so no run counts soffice's first-start restart.
"$soffice" -env:UserInstallation="file://$work/profile" --headless --terminate_after_init \
  >/dev/null 2>&1 || true

convert() {  # PREFIX... -- DOCUMENT: "exit N" or "signal NAME", then the seconds
  local doc=${*: -1} start status
  rm -f "$work"/*.pdf
  start=$(date +%s.%N)
  "${@:1:$#-1}" "$soffice" -env:UserInstallation="file://$work/profile" --headless \
    --convert-to pdf --outdir "$work" "$doc" >/dev/null 2>&1
  status=$?
  if ((status > 128)); then echo -n "signal $(kill -l $((status - 128)))"; else echo -n "exit $status"; fi
  awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf ", %.1f s", b - a }'
  [ -f "$work/$(basename "${doc%.docx}").pdf" ] && echo -n ", PDF made"
  echo
}

make_cgroup() {  # a memory cgroup of ours, or nothing
  local base
  if [ -f /sys/fs/cgroup/cgroup.controllers ]; then
    base=/sys/fs/cgroup$(awk -F: '$1 == "0" { print $3 }' /proc/self/cgroup)
    grep -qw memory "$base/cgroup.subtree_control" 2>/dev/null || return 0
    mkdir "$base/qn-bench-$$" 2>/dev/null && echo "$limit" >"$base/qn-bench-$$/memory.max" &&
      cgroup=$base/qn-bench-$$
  elif [ -d /sys/fs/cgroup/memory ]; then
    mkdir /sys/fs/cgroup/memory/qn-bench-$$ 2>/dev/null &&
      echo "$limit" >/sys/fs/cgroup/memory/qn-bench-$$/memory.limit_in_bytes &&
      cgroup=/sys/fs/cgroup/memory/qn-bench-$$
  fi
}
in_cgroup() {  # -- PROGRAM...: runs it in the cgroup, in a shell of its own
  shift
  (echo $BASHPID >"$cgroup/cgroup.procs" && exec "$@")
}

echo "limit ${limit_mb} MB; the large document: word/document.xml ${size} MB inflated," \
  "$(stat -c %s "$work/large.docx") bytes on disk"
for way in RLIMIT_AS RLIMIT_DATA; do
  option=--as
  [ $way = RLIMIT_DATA ] && option=--data
  echo "$way: small: $(convert prlimit $option=$limit -- "$work/small.docx"); large: $(convert prlimit $option=$limit -- "$work/large.docx")"
done
make_cgroup
if [ -z "$cgroup" ]; then
  echo "cgroup: none can be made here (no delegated memory controller)"
else
  small=$(convert in_cgroup -- "$work/small.docx")
  large=$(convert in_cgroup -- "$work/large.docx")
  if [ -f "$cgroup/memory.events" ]; then
    counted="memory.events: $(tr '\n' ' ' <"$cgroup/memory.events")"
  else
    counted="peak $(($(cat "$cgroup/memory.max_usage_in_bytes") / 1048576)) MB (page cache included), $(grep oom_kill "$cgroup/memory.oom_control" | tr '\n' ' ')"
  fi
  echo "cgroup: small: $small; large: $large; $counted"
fi
