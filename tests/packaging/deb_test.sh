#!/usr/bin/env bash
# Builds the Debian package from a copy of the tree as the README says (dpkg-buildpackage, the
# test suite neither built nor run), holds it to lintian (no error, no warning), checks its fields
# and files with dpkg-deb, and converts a sample with the unpacked program as a user who never
# ran any set-up (as nobody, when run as root).
#   deb_test.sh SOURCE_DIR VERSION
set -euo pipefail
source=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/packaging/fresh_user.sh
source "$(dirname "$0")/fresh_user.sh"
# shellcheck source=scripts/packages.sh
source "$source/scripts/packages.sh"

# The tree as it stands, without build folders or the repository.
tree=$work/quennivar-$version
mkdir "$tree"
tar -C "$source" --exclude-vcs --exclude='./build*' --exclude='./obj-*' --exclude=./.cache \
  -cf - . | tar -C "$tree" -xf -
# Compiled objects are the same from run to run; ccache, when there, keeps them.
if [ -d /usr/lib/ccache ]; then
  export PATH=/usr/lib/ccache:$PATH CCACHE_BASEDIR=$tree CCACHE_NOHASHDIR=true
fi
started=$SECONDS
# As the README has it: without the tests, and so without what only they need (-Pnocheck).
(cd "$tree" && DEB_BUILD_OPTIONS="nocheck parallel=$(nproc)" dpkg-buildpackage -us -uc -b -Pnocheck) \
  >"$work/build.log" 2>&1 || { tail -n 60 "$work/build.log"; fail dpkg-buildpackage; }
echo "dpkg-buildpackage: $((SECONDS - started)) s"
for part in tests bench; do
  if compgen -G "$tree/obj-*/$part" >/dev/null; then fail "the package build built $part/"; fi
done
debs=("$work"/quennivar_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "no single quennivar_*.deb: ${debs[*]}"
deb=${debs[0]}
echo "built $(basename "$deb")"

# lintian: no error and no warning; what it says besides is shown.
lintian --info --display-info --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 ||
  { cat "$work/lintian.log"; fail "lintian"; }
echo "lintian:"
sed 's/^/  /' "$work/lintian.log"

# The control fields.
field() { dpkg-deb -f "$deb" "$1"; }
dpkg-deb -f "$deb" Package Version Architecture Maintainer Section Depends Recommends Suggests
[ "$(field Package)" = quennivar ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version $(field Version), the build says $version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture"
[ "$(field Section)" = graphics ] || fail "Section: $(field Section)"
[ -z "$(field Homepage)" ] || fail "Homepage: $(field Homepage)"
depends=", $(field Depends),"
# The run-time packages of set-up, and the libraries the programs link, with their versions;
# the fonts that only add glyphs are recommended, not depended on.
for package in "${run_packages[@]}"; do
  [ "$package" = libreoffice-writer-nogui ] && package="libreoffice-writer-nogui | libreoffice-writer"
  case $depends in
    *", $package,"*) ;;
    *) fail "Depends lacks $package: $depends" ;;
  esac
done
for package in "${recommended_packages[@]}"; do
  case $depends in *", $package,"* | *", $package ("*) fail "Depends names $package" ;; esac
done
recommends=$(IFS=,; echo "${recommended_packages[*]}" | sed 's/,/, /g')
[ "$(field Recommends)" = "$recommends" ] || fail "Recommends: $(field Recommends)"
suggests=$(IFS=,; echo "${suggested_packages[*]}" | sed 's/,/, /g')
[ "$(field Suggests)" = "$suggests" ] || fail "Suggests: $(field Suggests)"
for library in libc6 libstdc++6 libqt6core6 libqt6widgets6 libsqlite3-0; do
  case $depends in
    *", $library (>= "*) ;;
    *) fail "Depends names no version of $library: $depends" ;;
  esac
done

# The files: everything under /usr, owned by root, the links relative.
dpkg-deb -c "$deb" >"$work/contents"
sed -E 's/^([^ ]+ +){5}//' "$work/contents" >"$work/paths"
if awk '$2 != "root/root"' "$work/contents" | grep .; then fail "entries not owned by root"; fi
if grep -vE '^\./(usr/.*)?$' "$work/paths"; then fail "entries outside /usr"; fi
if grep -F -- '-> /' "$work/paths"; then fail "absolute links"; fi
has() { grep -qxF "$1" "$work/paths" || fail "no entry: $1"; }
for name in quennivar quennivar-convert quennivar-wordserver quennivar-reg quennivar-printers \
  quennivar-settings; do
  has "./usr/lib/quennivar/$name"
  grep -qE "^-rwxr-xr-x .* \./usr/lib/quennivar/$name\$" "$work/contents" || fail "$name mode"
done
has "./usr/bin/quennivar -> ../lib/quennivar/quennivar"
has "./usr/bin/quennivar-convert -> ../lib/quennivar/quennivar-convert"
has "./usr/bin/quennivar-settings -> ../lib/quennivar/quennivar-settings"
has "./usr/lib/quennivar/pdf2djvu/pdf2djvu -> ../../../bin/pdf2djvu"
for name in HAND-M.CUR drag.ico quennivar.png x/o.cjs machine-registry.sqlite3 \
  "Samples/Meeting Minutes.doc" "Samples/Greetings in Many Languages.doc"; do
  has "./usr/lib/quennivar/$name"
done
grep -qE '^-rw-r--r-- .* \./usr/lib/quennivar/machine-registry\.sqlite3$' "$work/contents" ||
  fail "machine registry mode"
has ./usr/share/applications/quennivar.desktop
has ./usr/share/metainfo/com.example.quennivar.metainfo.xml
for size in 16 22 24 32 48 64 128 256; do
  has "./usr/share/icons/hicolor/${size}x$size/apps/quennivar.png"
done
has ./usr/share/icons/hicolor/scalable/apps/quennivar.svg
has ./usr/share/man/man1/quennivar.1.gz
has ./usr/share/man/man1/quennivar-convert.1.gz
has ./usr/share/bash-completion/completions/quennivar-convert
has ./usr/share/bash-completion/completions/quennivar-settings
has ./usr/share/man/man1/quennivar-settings.1.gz
has ./usr/share/doc/quennivar/copyright
has ./usr/share/doc/quennivar/README.md
has ./usr/share/doc/quennivar/changelog.gz

# Unpacked: the registry names the installed server and keeps a rollback journal, and no program
# looks for libraries in the build tree.
root=$work/root
dpkg-deb -x "$deb" "$root"
lib=$root/usr/lib/quennivar
registry=$lib/machine-registry.sqlite3
server=$(QUENNIVAR_REGISTRY=$registry "$lib/quennivar-reg" query \
  'HKCU\Software\Classes\Word.Application\LocalServer')
case $server in
  *"REG_SZ    /usr/lib/quennivar/quennivar-wordserver"*) ;;
  *) fail "the registry names another server: $server" ;;
esac
[ "$(od -An -tu1 -j18 -N2 "$registry" | tr -s ' ')" = " 1 1" ] || fail "registry in WAL mode"
for name in quennivar quennivar-convert quennivar-wordserver quennivar-reg quennivar-printers \
  quennivar-settings; do
  if readelf -d "$lib/$name" | grep -E 'R(UN)?PATH' | grep -qF "$tree"; then
    fail "$name looks for libraries in $tree"
  fi
done

# The unpacked program converts for a fresh user. Installed, the package's registry names the
# server at /usr/lib/quennivar; unpacked here, the user's own registry names the unpacked one (as
# set-up does for a build), and pdf2djvu is where Depends puts it, in the tree's /usr/bin.
ln -s /usr/bin/pdf2djvu "$root/usr/bin/pdf2djvu"
[ "$(fresh_user "$lib/quennivar-printers" list)" = $'Velmarist PDF Writer\tCPW2:' ] ||
  fail "the package's registry lists no virtual printer"
fresh_user "$lib/quennivar-reg" add 'HKCU\Software\Classes\Word.Application\LocalServer' \
  /ve /d "$lib/quennivar-wordserver" /f >/dev/null
fresh_user "$root/usr/bin/quennivar-convert" -o "$out" "$lib/Samples/Meeting Minutes.doc" \
  >"$work/convert.log" 2>&1 || { cat "$work/convert.log"; fail "quennivar-convert"; }
djvu="$out/Meeting Minutes.djvu"
pages=$(djvused -e n "$djvu") || { cat "$work/convert.log"; fail "no DjVu at $djvu"; }
[ "$pages" -ge 1 ] || fail "djvused finds $pages pages"
[ "$(ls -A "$out")" = "Meeting Minutes.djvu" ] || fail "left in $out: $(ls -A "$out")"
echo "converted: $djvu, $pages page(s)"
