#!/usr/bin/env bash
# Installs what Quennivar needs on Debian 12, builds the program folder, registers the
# word-processor server and the virtual printer for the user, then runs or tests it.
#   scripts/setup.sh run    build, set up, start the program
#   scripts/setup.sh test   build, set up, run the whole test suite
set -euo pipefail
mode=${1:-run}
cd "$(dirname "$0")/.."
top=$PWD

packages=(
  build-essential cmake pkg-config git clang-format
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins
  libsqlite3-dev sqlite3 googletest libgtest-dev
  libreoffice-writer-nogui libreoffice-dev
  pdf2djvu djvulibre-bin poppler-utils
  fonts-liberation fonts-liberation2 fonts-crosextra-carlito fonts-crosextra-caladea
  fonts-dejavu-core fonts-noto-core fonts-noto-cjk
  xvfb xauth xdg-utils parallel desktop-file-utils
)
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
missing=$(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null |
  awk '$NF != "installed" {print $1}'; for p in "${packages[@]}"; do
  dpkg-query -W "$p" >/dev/null 2>&1 || echo "$p"; done)
if [ -n "$missing" ]; then
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
    "${packages[@]}" >/dev/null
fi

build=${QUENNIVAR_BUILD_DIR:-$top/build}
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUENNIVAR_WERROR=ON >/dev/null
cmake --build "$build" -j"$(nproc)"

# Per-user registration, for the user who asked (also under sudo).
run_as_user=()
if [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
  run_as_user=(sudo -u "$SUDO_USER" -H)
fi
"${run_as_user[@]}" "$top/scripts/setup-user.sh" "$build/prog"

case "$mode" in
  run)
    if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
      exec "${run_as_user[@]}" xvfb-run -a "$build/prog/quennivar"
    fi
    exec "${run_as_user[@]}" "$build/prog/quennivar"
    ;;
  test)
    cd "$build"
    ctest --output-on-failure -j"$(nproc)" --timeout 900
    ;;
  *) echo "usage: $0 run|test" >&2; exit 2 ;;
esac
