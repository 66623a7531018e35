# Install step, included by cmake/packaging.cmake with QUENNIVAR_REG, QUENNIVAR_PRINTERS (the
# built tools) and QUENNIVAR_SQLITE3 set: writes the machine-wide registry, which names the
# word-processor server and the virtual printer for every user, as scripts/setup-user.sh does
# for one. The values name the installed place; the file goes below DESTDIR when that is set.

set(quennivar_folder "${CMAKE_INSTALL_PREFIX}/lib/quennivar")
set(quennivar_registry "$ENV{DESTDIR}${quennivar_folder}/machine-registry.sqlite3")
message(STATUS "Installing: ${quennivar_registry}")
if(NOT QUENNIVAR_SQLITE3)
  message(FATAL_ERROR "The machine-wide registry needs the sqlite3 program (Debian: sqlite3).")
endif()

function(run_on_registry)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env "QUENNIVAR_REGISTRY=${quennivar_registry}" ${ARGN}
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE problem)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "Writing ${quennivar_registry} failed: ${ARGN}: ${problem}")
  endif()
endfunction()

# Written afresh, so nothing of an earlier install stays.
file(MAKE_DIRECTORY "$ENV{DESTDIR}${quennivar_folder}")
foreach(suffix "" -wal -shm -journal)
  file(REMOVE "${quennivar_registry}${suffix}")
endforeach()
run_on_registry("${QUENNIVAR_REG}" add "HKCU\\Software\\Classes\\Word.Application\\LocalServer"
  /ve /d "${quennivar_folder}/quennivar-wordserver" /f)
run_on_registry("${QUENNIVAR_PRINTERS}" add "Velmarist PDF Writer" "CPW2:")
# A registry in WAL mode can only be read by whoever may create its "-shm" file beside it; the
# users may not write the program folder, so the file keeps a rollback journal instead.
run_on_registry("${QUENNIVAR_SQLITE3}" "${quennivar_registry}" "PRAGMA journal_mode = DELETE")
file(CHMOD "${quennivar_registry}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${quennivar_registry}")
