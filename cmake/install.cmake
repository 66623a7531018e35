# Installing the Debian way, and the .deb CPack makes of it (`cpack -G DEB` in the build folder):
# the program folder under lib/quennivar, links to the two commands in bin, the desktop entry,
# the icon in the hicolor theme, the manual pages, and a machine-wide registry that names the
# word-processor server and the virtual printer for every user of the machine.

set(QUENNIVAR_LIB_DIR lib/quennivar)
# Installing and cpack take what the build made; they do not first build everything else (the
# test suite and the benchmarks among it).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
# Every user runs the program: folders made by the install are readable by all, whatever the
# umask of whoever installs.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The program folder, as build/prog/ holds it.
install(TARGETS quennivar quennivar-convert quennivar-wordserver quennivar-reg quennivar-printers
  RUNTIME DESTINATION ${QUENNIVAR_LIB_DIR})
install(FILES resources/HAND-M.CUR resources/drag.ico resources/quennivar.png
  DESTINATION ${QUENNIVAR_LIB_DIR})
install(FILES resources/x/o.cjs DESTINATION ${QUENNIVAR_LIB_DIR}/x)
file(GLOB QUENNIVAR_SAMPLES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/resources/samples/*.doc ${CMAKE_SOURCE_DIR}/resources/samples/*.docx)
install(FILES ${QUENNIVAR_SAMPLES} DESTINATION ${QUENNIVAR_LIB_DIR}/Samples)

# Links, made here and installed as links: the two commands, relative so that they hold in any
# prefix, and Debian's pdf2djvu where the program looks for it.
set(QUENNIVAR_LINKS ${CMAKE_BINARY_DIR}/packaging/bin)
file(MAKE_DIRECTORY ${QUENNIVAR_LINKS})
foreach(command quennivar quennivar-convert)
  file(CREATE_LINK ../${QUENNIVAR_LIB_DIR}/${command} ${QUENNIVAR_LINKS}/${command} SYMBOLIC)
  install(FILES ${QUENNIVAR_LINKS}/${command} DESTINATION bin)
endforeach()
install(FILES ${PROGRAM_DIR}/pdf2djvu/pdf2djvu DESTINATION ${QUENNIVAR_LIB_DIR}/pdf2djvu)

# The desktop: the entry for menus and "Open With", the icon, the manual pages.
install(FILES packaging/quennivar.desktop DESTINATION share/applications)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES packaging/icons/quennivar-${size}.png
    DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME quennivar.png)
endforeach()
foreach(page quennivar quennivar-convert)
  configure_file(packaging/man/${page}.1.in ${CMAKE_BINARY_DIR}/packaging/${page}.1 @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/${page}.1 DESTINATION share/man/man1)
endforeach()

# The machine-wide registry, written last by the built tools. DESTDIR (as the .deb build sets
# it) is only where the file goes; its values name the installed places. sqlite3 makes it a file
# that users who may not write its folder can still read.
find_program(QUENNIVAR_SQLITE3 sqlite3)
install(CODE "
  set(QUENNIVAR_REG \"$<TARGET_FILE:quennivar-reg>\")
  set(QUENNIVAR_PRINTERS \"$<TARGET_FILE:quennivar-printers>\")
  set(QUENNIVAR_SQLITE3 \"${QUENNIVAR_SQLITE3}\")
  include(\"${CMAKE_CURRENT_LIST_DIR}/install_machine_registry.cmake\")")

# The .deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quennivar)
set(CPACK_PACKAGE_VENDOR "Team Velmarist")
set(CPACK_PACKAGE_CONTACT "Team Velmarist <support@quennivar.example.com>")
set(CPACK_PACKAGE_HOMEPAGE_URL https://quennivar.example.com)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "batch converter of Word documents to DjVu")
# The long description; CPack puts the summary above it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Quennivar converts word-processor documents (.doc, .docx and their kin, and RTF) into DjVu
files, in batches. LibreOffice renders each document to PDF through Quennivar's virtual PDF
printer and pdf2djvu turns the PDF into DjVu.

The package holds the window (quennivar) and the command-line converter (quennivar-convert).
Every user of the machine can use them, with no set-up of their own.")
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# Installed below DESTDIR with the final prefix, so the registry and the links name /usr.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/compress_man_pages.cmake)
set(qt_at_least "(>= ${Qt6_VERSION_MAJOR}.${Qt6_VERSION_MINOR})")
string(JOIN ", " CPACK_DEBIAN_PACKAGE_DEPENDS
  "libc6" "libstdc++6"
  "libqt6core6 ${qt_at_least}" "libqt6gui6 ${qt_at_least}" "libqt6widgets6 ${qt_at_least}"
  "qt6-qpa-plugins" "libsqlite3-0"
  "libreoffice-writer-nogui | libreoffice-writer" "pdf2djvu"
  # The fonts the documents' layout relies on, as set-up installs them.
  "fonts-liberation" "fonts-liberation2" "fonts-crosextra-carlito" "fonts-crosextra-caladea"
  "fonts-dejavu-core" "fonts-noto-core" "fonts-noto-cjk")
# "Load Sample/Example Files" opens the samples folder with xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
include(CPack)
