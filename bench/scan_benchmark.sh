#!/usr/bin/env bash
# Times "Add All" with extension "*" over a tree of 100,000 files in 10,000 folders, next to
# find(1) over the same tree.
#   bench/scan_benchmark.sh [BUILD_DIR] [TREE]
set -euo pipefail
build=${1:-$(dirname "$0")/../build}
tree=${2:-/tmp/quennivar-bench-tree}
driver=$build/bench/quennivar_scan_benchmark
[ -x "$driver" ] || { echo "build the target quennivar_scan_benchmark in $build first" >&2; exit 2; }

if [ ! -f "$tree/.complete" ]; then
  echo "making $tree: 100 folders x (1 + 99 sub-folders) x 10 files"
  rm -rf "$tree"
  python3 - "$tree" <<'PY'
import os, sys
root = sys.argv[1]
kinds = [".doc", ".docx", ".txt", ".pdf", ".DOC", "", ".odt", ".doc", ".rtf", ".docm"]
for top in range(100):
    for sub in range(100):  # sub 0 is the top folder itself
        folder = os.path.join(root, f"dept {top:02d}") if sub == 0 else \
            os.path.join(root, f"dept {top:02d}", f"case {sub:02d}")
        os.makedirs(folder, exist_ok=True)
        for i in range(10):
            open(os.path.join(folder, f"file {i}{kinds[i]}"), "w").close()
open(os.path.join(root, ".complete"), "w").close()
PY
fi
sync
echo "folders: $(find "$tree" -mindepth 1 -type d | wc -l), files: $(find "$tree" -type f ! -name .complete | wc -l)"
echo "--- time find $tree -type f | wc -l"
time (find "$tree" -type f | wc -l)
for run in 1 2; do
  echo "--- add-all run $run"
  time "$driver" "$tree" "*"
done
echo "--- add-all, extension doc"
"$driver" "$tree" doc
echo "--- add-all into the memory list"
"$driver" "$tree" "*" --memory
