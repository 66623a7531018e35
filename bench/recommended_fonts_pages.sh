#!/usr/bin/env bash
# Page counts of the corpus (tests/data) with all the fonts of this machine and with only those
# a package installed without its Recommends brings: the metric-compatible fonts of Depends and
# LibreOffice's own OpenSymbol. Plain soffice converts every document once per font set; the
# fontconfig of the second run sees only those packages' folders. Prints each document whose
# count differs and a summary; asserts nothing.
# Usage: bench/recommended_fonts_pages.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
depends_fonts=(fonts-liberation fonts-liberation2 fonts-crosextra-carlito fonts-crosextra-caladea
  fonts-opensymbol)

documents=()
for file in "$here"/../tests/data/*; do
  case $file in *.tsv | *.md) ;; *) documents+=("$file") ;; esac
done

# Only the Depends fonts: their folders, and a font cache of this run's own.
{
  echo '<?xml version="1.0"?><!DOCTYPE fontconfig SYSTEM "fonts.dtd"><fontconfig>'
  dpkg -L "${depends_fonts[@]}" | grep -E '\.(ttf|otf|ttc)$' | xargs -n1 dirname | sort -u |
    sed 's|.*|<dir>&</dir>|'
  echo "<cachedir>$work/fontcache</cachedir></fontconfig>"
} >"$work/depends-fonts.conf"

render() { # NAME [VAR=VALUE]: every document to $work/NAME/
  local name=$1
  shift
  mkdir -p "$work/$name"
  local started=$SECONDS
  env "$@" timeout 1800 soffice --headless --norestore \
    "-env:UserInstallation=file://$work/profile-$name" --convert-to pdf \
    --outdir "$work/$name" "${documents[@]}" >"$work/$name.log" 2>&1 || true
  echo "$name: $((SECONDS - started)) s, $(env "$@" fc-list | wc -l) font faces"
}
render all
render depends FONTCONFIG_FILE="$work/depends-fonts.conf"

pages() { pdfinfo "$1" 2>/dev/null | awk '/^Pages:/ {print $2}'; }
same=0
differ=0
for document in "${documents[@]}"; do
  name=$(basename "${document%.*}")
  a=$(pages "$work/all/$name.pdf" || true)
  b=$(pages "$work/depends/$name.pdf" || true)
  if [ "$a" = "$b" ]; then
    same=$((same + 1))
  else
    differ=$((differ + 1))
    printf '%s\tall fonts: %s\tDepends only: %s\n' "$(basename "$document")" "${a:--}" "${b:--}"
  fi
done
echo "${#documents[@]} documents: $same with the same page count, $differ differ"
