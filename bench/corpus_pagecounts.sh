#!/bin/sh
# Runs every corpus document through the real word server (client API -> quennivar-wordserver
# -> LibreOffice) and prints page counts against plain soffice on this machine and MANIFEST.tsv,
# with seconds per document. The documents are tests/data.
# Usage: bench/corpus_pagecounts.sh [build-dir]
set -eu
build=${1:-$(dirname "$0")/../build}
cmake --build "$build" -j2 --target quennivar-wordserver e2e_wordserver_corpus_test >/dev/null
start=$(date +%s.%N)
QT_QPA_PLATFORM=offscreen "$build/tests/e2e_wordserver_corpus_test" \
    --gtest_filter='WordServerCorpusTest.*' | grep -v '^\[\|^Running main\|^$'
end=$(date +%s.%N)
echo "total: $(echo "$end - $start" | bc) s"
