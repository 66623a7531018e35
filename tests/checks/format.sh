#!/usr/bin/env bash
# The sources follow .clang-format; drift is caught where it starts.
set -euo pipefail
cd "$(dirname "$0")/../.."
find src server tools tests bench -name '*.cpp' -o -name '*.h' | sort |
  xargs clang-format --dry-run --Werror
