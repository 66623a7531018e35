#!/usr/bin/env bash
# Includes run downwards only: each folder of src/ may include its own layer and the layers
# below it. Prints every include that runs up, and fails if there is one.
set -euo pipefail
cd "$(dirname "$0")/../../src"
layers=(platform base fs filelist convert app)
status=0
for ((i = 0; i < ${#layers[@]}; i++)); do
  allowed=("${layers[@]:0:i+1}")
  # A layer's widgets may also use the widgets of the layers below it.
  pattern="^($(IFS='|'; echo "${allowed[*]}"))/"
  while IFS=: read -r file line target; do
    if ! [[ $target =~ $pattern ]]; then
      echo "$file:$line includes $target, above its layer"
      status=1
    fi
  done < <(grep -rnoE '#include "[a-z_]+/[^"]+"' "${layers[i]}" |
    sed -E 's/#include "([^"]+)"/\1/')
done
exit $status
