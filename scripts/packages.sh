# The Debian packages Quennivar uses, in three lists; scripts/setup.sh installs them all, and the
# packaging test holds debian/control to the first two.
# shellcheck disable=SC2034

# What building needs; debian/control's Build-Depends names the same (build-essential is implied
# there, debhelper is debhelper-compat), and adds what the tests use with the profile <!nocheck>.
build_packages=(
  build-essential debhelper cmake pkg-config
  qt6-base-dev qt6-base-dev-tools libsqlite3-dev sqlite3 libreoffice-dev
)
# What the program needs to run; debian/control's Depends names the same (xdg-utils, for
# opening the samples folder, as Recommends).
run_packages=(
  qt6-qpa-plugins libreoffice-writer-nogui pdf2djvu bubblewrap xdg-utils
  fonts-liberation fonts-liberation2 fonts-crosextra-carlito fonts-crosextra-caladea
  fonts-dejavu-core fonts-noto-core fonts-noto-cjk
)
# What the tests, the checks and the package build use besides.
check_packages=(
  googletest libgtest-dev git clang-format djvulibre-bin poppler-utils xvfb xauth parallel
  desktop-file-utils appstream lintian openssh-server openssh-client rsync
)
