#!/usr/bin/env bash
# debian/ agrees with the rest of the tree: Build-Depends names what set-up installs for building
# (and only packages set-up installs), Depends, Recommends and Suggests its three run-time lists, the changelog the project's
# version, and the one contact address is the one the program shows in its error box.
#   control_test.sh SOURCE_DIR VERSION
set -euo pipefail
source=$1
version=$2
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# shellcheck source=scripts/packages.sh
source "$source/scripts/packages.sh"
control=$source/debian/control

# The names in a relation field of the source stanza or the package stanza, one a line, each
# with its build profile when it has one: "name" or "name <!nocheck>".
relations() {
  awk -v field="$1" '
    /^[A-Za-z-]+:/ { on = ($0 ~ "^" field ":") ; sub(/^[A-Za-z-]+:/, "") }
    /^$/ { on = 0 }
    on { print }' "$control" | tr ',' '\n' | sed -E 's/\([^)]*\)//; s/^ +| +$//g; /^$/d'
}

mapfile -t build_depends < <(relations Build-Depends)
plain=$(printf '%s\n' "${build_depends[@]}" | grep -v '<' | sort)
wanted=$(printf '%s\n' "${build_packages[@]}" | grep -vx build-essential |
  sed 's/^debhelper$/debhelper-compat/' | sort)
[ "$plain" = "$wanted" ] ||
  fail "Build-Depends without a profile: $(echo $plain), set-up builds with: $(echo $wanted)"
all=" ${build_packages[*]} ${run_packages[*]} ${recommended_packages[*]} "
all+="${suggested_packages[*]} ${check_packages[*]} "
for entry in "${build_depends[@]}"; do
  name=${entry%% *}
  case $entry in
    *'<!nocheck>') case $all in *" $name "*) ;; *) fail "set-up does not install $name" ;; esac ;;
    *'<'*) fail "a profile other than <!nocheck>: $entry" ;;
  esac
done

# Depends, Recommends and Suggests name exactly set-up's run-time, recommended and suggested
# packages: what page counts rely on stays a hard dependency, and nothing else is one.
listed() { printf '%s\n' "$@" | sed 's/^libreoffice-writer-nogui$/& | libreoffice-writer/' | sort; }
for pair in Depends:run_packages Recommends:recommended_packages Suggests:suggested_packages; do
  field=${pair%%:*}
  declare -n list=${pair#*:}
  named=$(relations "$field" | { grep -v '^\${' || true; } | sort)
  [ "$named" = "$(listed "${list[@]}")" ] ||
    fail "$field names: $(echo $named); set-up's ${pair#*:}: ${list[*]}"
  unset -n list
done
for font in fonts-liberation fonts-liberation2 fonts-crosextra-carlito fonts-crosextra-caladea; do
  relations Depends | grep -qx "$font" || fail "Depends lacks the metric-compatible $font"
done
for font in fonts-dejavu-core fonts-noto-core fonts-noto-cjk; do
  relations Recommends | grep -qx "$font" || fail "Recommends lacks $font"
done

changelog_version=$(dpkg-parsechangelog -l "$source/debian/changelog" -S Version)
[ "$changelog_version" = "$version" ] ||
  fail "debian/changelog is at $changelog_version, the project at $version"

address=$(sed -n 's/.*kSupportAddress = "\(.*\)";/\1/p' "$source/src/base/app_title.h")
[ -n "$address" ] || fail "no kSupportAddress in src/base/app_title.h"
grep -q "^Maintainer: Team Velmarist <$address>\$" "$control" || fail "Maintainer is not $address"
if grep -rhoE '[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+' "$source/debian" | grep -vxF "$address"; then
  fail "debian/ names another address"
fi
