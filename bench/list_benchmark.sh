#!/usr/bin/env bash
# Figures for a list of 20,000 items: adding, ListContains, reordering, loading the samples.
#   bench/list_benchmark.sh [BUILD_DIR] [COUNT]
set -euo pipefail
build=${1:-$(dirname "$0")/../build}
"$build/bench/quennivar_list_benchmark" "$build/prog" "${2:-20000}"
