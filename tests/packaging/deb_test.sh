#!/usr/bin/env bash
# Builds the .deb with CPack and checks it with dpkg-deb: its control fields (the runtime
# packages, the fonts scripts/setup.sh installs among them), its files and links under /usr, and
# a machine-wide registry that names the installed server, not the staging folder.
#   deb_test.sh CPACK BUILD_DIR VERSION SOURCE_DIR
set -euo pipefail
cpack=$1
build=$2
version=$3
source=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

(cd "$work" && "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/out") \
  >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail cpack; }
debs=("$work"/out/quennivar_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "no single quennivar_*.deb: ${debs[*]}"
deb=${debs[0]}
echo "built $(basename "$deb")"

# The control fields.
field() { dpkg-deb -f "$deb" "$1"; }
dpkg-deb -f "$deb" Package Version Architecture Maintainer Section Priority Depends Recommends
[ "$(field Package)" = quennivar ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture"
[ -n "$(field Maintainer)" ] && [ -n "$(field Description)" ] || fail "Maintainer or Description"
depends=", $(field Depends),"
wanted=("libreoffice-writer-nogui | libreoffice-writer" pdf2djvu libsqlite3-0 libqt6core6
  libqt6gui6 libqt6widgets6 qt6-qpa-plugins)
# The fonts the layout relies on are those set-up installs.
mapfile -t fonts < <(grep -oE '\bfonts-[a-z0-9-]+' "$source/scripts/setup.sh" | sort -u)
[ ${#fonts[@]} -ge 1 ] || fail "no fonts found in scripts/setup.sh"
for package in "${wanted[@]}" "${fonts[@]}"; do
  case $depends in
    *", $package,"* | *", $package ("*) ;;
    *) fail "Depends lacks $package: $depends" ;;
  esac
done
# Every package named is a real one: set-up has installed each first choice on this machine.
for choice in $(echo "$depends" | tr ',' '\n' | sed -E 's/\|.*//; s/\(.*\)//' | xargs); do
  dpkg-query -W -f='${Status}\n' "$choice" 2>/dev/null | grep -q 'install ok installed' ||
    fail "Depends names $choice, which is not installed here"
done

# The files: everything under /usr, owned by root, the links as the install makes them.
dpkg-deb -c "$deb" >"$work/contents"
sed -E 's/^([^ ]+ +){5}//' "$work/contents" >"$work/paths"
if awk '$2 != "root/root"' "$work/contents" | grep .; then fail "entries not owned by root"; fi
if grep -vE '^\./(usr/.*)?$' "$work/paths"; then fail "entries outside /usr"; fi
has() { grep -qxF "$1" "$work/paths" || fail "no entry: $1"; }
for name in quennivar quennivar-convert quennivar-wordserver quennivar-reg quennivar-printers; do
  has "./usr/lib/quennivar/$name"
  grep -qE "^-rwxr-xr-x .* \./usr/lib/quennivar/$name\$" "$work/contents" || fail "$name mode"
done
has "./usr/bin/quennivar -> ../lib/quennivar/quennivar"
has "./usr/bin/quennivar-convert -> ../lib/quennivar/quennivar-convert"
has "./usr/lib/quennivar/pdf2djvu/pdf2djvu -> /usr/bin/pdf2djvu"
for name in HAND-M.CUR drag.ico quennivar.png x/o.cjs machine-registry.sqlite3 \
  "Samples/Meeting Minutes.doc" "Samples/Greetings in Many Languages.doc"; do
  has "./usr/lib/quennivar/$name"
done
grep -qE '^-rw-r--r-- .* \./usr/lib/quennivar/machine-registry\.sqlite3$' "$work/contents" ||
  fail "machine registry mode"
has ./usr/share/applications/quennivar.desktop
for size in 16 22 24 32 48 64 128 256; do
  has "./usr/share/icons/hicolor/${size}x$size/apps/quennivar.png"
done
has ./usr/share/man/man1/quennivar.1.gz
has ./usr/share/man/man1/quennivar-convert.1.gz

# Unpacked: the registry names the installed server and keeps a rollback journal, the manual
# pages are gzip files, and no program looks for libraries in the build tree.
dpkg-deb -x "$deb" "$work/root"
registry=$work/root/usr/lib/quennivar/machine-registry.sqlite3
server=$(QUENNIVAR_REGISTRY=$registry "$build/prog/quennivar-reg" query \
  'HKCU\Software\Classes\Word.Application\LocalServer')
case $server in
  *"REG_SZ    /usr/lib/quennivar/quennivar-wordserver"*) ;;
  *) fail "the registry names another server: $server" ;;
esac
[ "$(QUENNIVAR_MACHINE_REGISTRY=$registry QUENNIVAR_REGISTRY=$work/user.sqlite3 \
  "$build/prog/quennivar-printers" list)" = $'Velmarist PDF Writer\tCPW2:' ] ||
  fail "the registry lists no virtual printer"
[ "$(od -An -tu1 -j18 -N2 "$registry" | tr -s ' ')" = " 1 1" ] || fail "registry in WAL mode"
gzip -t "$work/root/usr/share/man/man1/quennivar.1.gz" || fail "quennivar.1.gz"
for name in quennivar quennivar-convert quennivar-wordserver quennivar-reg quennivar-printers; do
  if readelf -d "$work/root/usr/lib/quennivar/$name" | grep -E 'R(UN)?PATH' | grep -qF "$build"; then
    fail "$name looks for libraries in $build"
  fi
done
