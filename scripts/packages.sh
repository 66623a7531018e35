# The Debian packages Quennivar uses, in five lists; scripts/setup.sh installs them all, and the
# packaging tests hold debian/control to the first four.
# shellcheck disable=SC2034

# What building needs; debian/control's Build-Depends names the same (build-essential is implied
# there, debhelper is debhelper-compat), and adds what the tests use with the profile <!nocheck>.
build_packages=(
  build-essential debhelper cmake pkg-config
  qt6-base-dev qt6-base-dev-tools libsqlite3-dev sqlite3 libreoffice-dev
)
# What the program needs to run; debian/control's Depends names the same. The fonts are the
# metric-compatible ones (Carlito for Calibri, Caladea for Cambria, Liberation for Times New
# Roman, Arial and Courier New), on which a document's page count relies.
run_packages=(
  qt6-qpa-plugins libreoffice-writer-nogui pdf2djvu bubblewrap
  fonts-liberation fonts-liberation2 fonts-crosextra-carlito fonts-crosextra-caladea
)
# Recommends: opening the samples folder, and fonts that add glyphs for other scripts (Greek,
# Cyrillic, Arabic, Hebrew, Indic, Chinese, Japanese, Korean) and stand in for fonts with no
# metric-compatible twin. The tests convert such documents, so set-up installs them too.
recommended_packages=(
  xdg-utils fonts-dejavu-core fonts-noto-core fonts-noto-cjk
)
# Suggests: the many-machines recipe of the README runs on GNU parallel.
suggested_packages=(
  parallel
)
# What the tests, the checks and the package build use besides.
check_packages=(
  googletest libgtest-dev git clang-format djvulibre-bin poppler-utils xvfb xauth parallel
  desktop-file-utils appstream lintian openssh-server openssh-client rsync
)
