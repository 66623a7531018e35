#!/usr/bin/env bash
# Installs into a temporary prefix, checks the layout, and converts a sample with the installed
# quennivar-convert as a user who never ran any set-up (as nobody, when run as root): the
# machine-wide registry alone names the word-processor server and the virtual printer.
#   install_test.sh CMAKE BUILD_DIR
set -euo pipefail
cmake=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/packaging/fresh_user.sh
source "$(dirname "$0")/fresh_user.sh"

prefix=$work/prefix
lib=$prefix/lib/quennivar
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "cmake --install"; }

# The program folder, and the three commands linked into bin.
for name in quennivar quennivar-convert quennivar-wordserver quennivar-reg quennivar-printers \
  quennivar-settings; do
  [ -f "$lib/$name" ] && [ ! -L "$lib/$name" ] && [ -x "$lib/$name" ] || fail "$lib/$name"
done
for name in HAND-M.CUR drag.ico quennivar.png x/o.cjs "Samples/Meeting Minutes.doc"; do
  [ -f "$lib/$name" ] || fail "missing $lib/$name"
done
# Relative, wherever the prefix is, and leading to Debian's pdf2djvu.
link=$(readlink "$lib/pdf2djvu/pdf2djvu")
case $link in /*) fail "pdf2djvu/pdf2djvu is an absolute link: $link" ;; esac
[ "$(readlink -f "$lib/pdf2djvu/pdf2djvu")" = "$(readlink -f /usr/bin/pdf2djvu)" ] ||
  fail "pdf2djvu/pdf2djvu leads to $link"
for name in quennivar quennivar-convert quennivar-settings; do
  [ "$(readlink "$prefix/bin/$name")" = "../lib/quennivar/$name" ] || fail "bin/$name link"
  [ "$(readlink -f "$prefix/bin/$name")" = "$(readlink -f "$lib/$name")" ] ||
    fail "bin/$name does not lead into the program folder"
done

# The desktop's files.
[ -f "$prefix/share/applications/quennivar.desktop" ] || fail "desktop entry"
[ -f "$prefix/share/metainfo/com.example.quennivar.metainfo.xml" ] || fail "AppStream metainfo"
for size in 16 22 24 32 48 64 128 256; do
  icon=$prefix/share/icons/hicolor/${size}x$size/apps/quennivar.png
  # A PNG's width and height are the big-endian words at bytes 16 and 20.
  read -r -a dims < <(od -An -tu1 -j16 -N8 "$icon")
  width=$(((dims[2] << 8) + dims[3]))
  height=$(((dims[6] << 8) + dims[7]))
  [ "$width" -eq "$size" ] && [ "$height" -eq "$size" ] || fail "$icon is ${width}x$height"
done
completion=$prefix/share/bash-completion/completions/quennivar-convert
bash -c 'source "$1" && complete -p quennivar-convert' bash "$completion" >/dev/null ||
  fail "$completion does not register the completion"
svg=$prefix/share/icons/hicolor/scalable/apps/quennivar.svg
grep -q '<svg xmlns="http://www.w3.org/2000/svg"' "$svg" || fail "$svg is no SVG picture"
cmp -s "$(dirname "$0")/../../README.md" "$prefix/share/doc/quennivar/README.md" ||
  fail "the README is not installed in share/doc/quennivar"
for page in quennivar quennivar-convert quennivar-settings; do
  man=$prefix/share/man/man1/$page.1
  grep -q '^\.TH QUENNIVAR' "$man" || fail "$man has no title line"
  if grep -q @ "$man"; then fail "$man was not filled in"; fi
done

# The machine-wide registry: readable by all, and in rollback-journal mode (bytes 18 and 19 of
# an SQLite file are 1 for that, 2 for WAL), which users who may not write its folder can read.
registry=$lib/machine-registry.sqlite3
[ "$(stat -c %a "$registry")" = 644 ] || fail "$registry has mode $(stat -c %a "$registry")"
[ "$(od -An -tu1 -j18 -N2 "$registry" | tr -s ' ')" = " 1 1" ] || fail "$registry is in WAL mode"

# A user with a fresh home, no registry of their own and nothing set up.
[ "$(fresh_user "$lib/quennivar-printers" list)" = $'Velmarist PDF Writer\tCPW2:' ] ||
  fail "the virtual printer is not listed for the fresh user"

fresh_user "$prefix/bin/quennivar-convert" -o "$out" "$lib/Samples/Meeting Minutes.doc" \
  >"$work/convert.log" 2>&1 || { cat "$work/convert.log"; fail "quennivar-convert"; }
djvu="$out/Meeting Minutes.djvu"
[ -s "$djvu" ] || { cat "$work/convert.log"; fail "no $djvu"; }
pages=$(djvused -e n "$djvu")
[ "$pages" -ge 1 ] || fail "djvused finds $pages pages"
echo "converted: $djvu, $pages page(s)"

# Nothing was set up for the user on the way: their registry names no server.
if fresh_user "$lib/quennivar-reg" query \
  'HKCU\Software\Classes\Word.Application\LocalServer' >/dev/null 2>&1; then
  fail "the user's own registry got a server entry"
fi
