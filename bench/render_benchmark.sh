#!/usr/bin/env bash
# The render stage alone on R = 1 and R = 2 word-processor instances, each stage's CPU per
# document, and the model for 2, 8, 16 and 64 cores (see render_benchmark.cpp).
# Usage: bench/render_benchmark.sh BUILD_FOLDER [DOCUMENT_FOLDER | --small N]
set -euo pipefail
source "$(dirname "$0")/bench_setup.sh"
mkdir -p "$work/render"
"$build/bench/quennivar_render_benchmark" "$prog" "$work/in" "$work/render"
