#!/usr/bin/env bash
# Writes the icon at the sizes desktops ask the hicolor theme for (quennivar-SIZE.png) from the
# window icon resources/quennivar.png, with netpbm. Run it again after changing that picture.
# Sizes above 64 are enlarged from it. quennivar.svg beside them is the same picture drawn on the
# same 64-unit grid, for the scalable size.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source=$here/../../resources/quennivar.png
for size in 16 22 24 32 48 64 128 256; do
  if [ "$size" -eq 64 ]; then
    pngtopam -alphapam "$source" | pamdepth 255 | pamtopng >"$here/quennivar-$size.png"
  else
    pngtopam -alphapam "$source" | pamscale -width "$size" -height "$size" -filter sinc |
      pamdepth 255 | pamtopng >"$here/quennivar-$size.png"
  fi
done
