# Installing the Debian way, as the package (debian/) does it with `cmake --install`: the program
# folder under lib/quennivar, links to the three commands in bin, the desktop entry, the AppStream
# metainfo, the icon in the hicolor theme, the manual pages, the bash completion, the README, and
# a machine-wide registry that names the word-processor server and the virtual printer for every
# user of the machine.

set(QUENNIVAR_LIB_DIR lib/quennivar)
# Installing takes what the build made; it does not first build everything else (the
# test suite and the benchmarks among it).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
# Every user runs the program: folders made by the install are readable by all, whatever the
# umask of whoever installs.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The program folder, as build/prog/ holds it.
install(TARGETS quennivar quennivar-convert quennivar-wordserver quennivar-reg quennivar-printers
  quennivar-settings RUNTIME DESTINATION ${QUENNIVAR_LIB_DIR})
install(FILES resources/HAND-M.CUR resources/drag.ico resources/quennivar.png
  DESTINATION ${QUENNIVAR_LIB_DIR})
install(FILES resources/x/o.cjs DESTINATION ${QUENNIVAR_LIB_DIR}/x)
file(GLOB QUENNIVAR_SAMPLES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/resources/samples/*.doc ${CMAKE_SOURCE_DIR}/resources/samples/*.docx)
install(FILES ${QUENNIVAR_SAMPLES} DESTINATION ${QUENNIVAR_LIB_DIR}/Samples)

# Links, made here and installed as links, relative so that they hold in any prefix and below
# DESTDIR: the three commands, and Debian's pdf2djvu where the program looks for it.
set(QUENNIVAR_LINKS ${CMAKE_BINARY_DIR}/packaging/bin)
file(MAKE_DIRECTORY ${QUENNIVAR_LINKS})
foreach(command quennivar quennivar-convert quennivar-settings)
  file(CREATE_LINK ../${QUENNIVAR_LIB_DIR}/${command} ${QUENNIVAR_LINKS}/${command} SYMBOLIC)
  install(FILES ${QUENNIVAR_LINKS}/${command} DESTINATION bin)
endforeach()
# The prefix is known only when installing (`--prefix`), so that link is made then.
install(CODE "
  get_filename_component(folder \"\${CMAKE_INSTALL_PREFIX}/${QUENNIVAR_LIB_DIR}/pdf2djvu\" ABSOLUTE)
  file(RELATIVE_PATH target \"\${folder}\" /usr/bin/pdf2djvu)
  message(STATUS \"Installing: \$ENV{DESTDIR}\${folder}/pdf2djvu -> \${target}\")
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${folder}\")
  file(CREATE_LINK \"\${target}\" \"\$ENV{DESTDIR}\${folder}/pdf2djvu\" SYMBOLIC)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\$ENV{DESTDIR}\${folder}/pdf2djvu\")")

# The desktop: the entry for menus and "Open With", the software centres' metainfo, the icon at
# each size and scalable, the manual pages, the bash completion.
install(FILES packaging/quennivar.desktop DESTINATION share/applications)
install(FILES packaging/com.example.quennivar.metainfo.xml DESTINATION share/metainfo)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES packaging/icons/quennivar-${size}.png
    DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME quennivar.png)
endforeach()
install(FILES packaging/completion/quennivar-convert packaging/completion/quennivar-settings
  DESTINATION share/bash-completion/completions)
install(FILES packaging/icons/quennivar.svg DESTINATION share/icons/hicolor/scalable/apps)
foreach(page quennivar quennivar-convert quennivar-settings)
  configure_file(packaging/man/${page}.1.in ${CMAKE_BINARY_DIR}/packaging/${page}.1 @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/${page}.1 DESTINATION share/man/man1)
endforeach()
# The README, with its table of what each failure means, where Debian keeps a package's papers.
install(FILES README.md DESTINATION share/doc/quennivar)

# The machine-wide registry, written last by the built tools. DESTDIR (as the package build sets
# it) is only where the file goes; its values name the installed places. sqlite3 makes it a file
# that users who may not write its folder can still read.
find_program(QUENNIVAR_SQLITE3 sqlite3)
install(CODE "
  set(QUENNIVAR_REG \"$<TARGET_FILE:quennivar-reg>\")
  set(QUENNIVAR_PRINTERS \"$<TARGET_FILE:quennivar-printers>\")
  set(QUENNIVAR_SQLITE3 \"${QUENNIVAR_SQLITE3}\")
  include(\"${CMAKE_CURRENT_LIST_DIR}/install_machine_registry.cmake\")")
