#!/usr/bin/env bash
# Installs what Quennivar needs on Debian 12, builds the program folder, registers the
# word-processor server and the virtual printer for the user, then runs or tests it.
#   bash scripts/setup.sh run    build, set up, start the program
#   bash scripts/setup.sh test   build, set up, run the whole test suite
# Run it as root, or as a user who may use sudo: it calls sudo itself for apt-get.
set -euo pipefail
mode=${1:-run}
cd "$(dirname "$0")/.."
top=$PWD

# shellcheck source=scripts/packages.sh
source scripts/packages.sh
packages=("${build_packages[@]}" "${run_packages[@]}" "${recommended_packages[@]}"
  "${suggested_packages[@]}" "${check_packages[@]}")
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
missing=$(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null |
  awk '$NF != "installed" {print $1}'; for p in "${packages[@]}"; do
  dpkg-query -W "$p" >/dev/null 2>&1 || echo "$p"; done)
if [ -n "$missing" ]; then
  if [ ${#sudo_cmd[@]} -gt 0 ] && ! command -v sudo >/dev/null; then
    echo "setup.sh: these packages are missing and sudo is not installed; run it as root:" >&2
    echo "$missing" | xargs echo " " >&2
    exit 1
  fi
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
    --no-install-recommends "${packages[@]}" >/dev/null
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
