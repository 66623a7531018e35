# CPack step between staging and packing the .deb: Debian keeps manual pages compressed with
# gzip -9n (no name or time stamp inside, so the package builds the same each time).

file(GLOB_RECURSE staged "${CPACK_TEMPORARY_DIRECTORY}/*.1")
list(FILTER staged INCLUDE REGEX "/share/man/man1/[^/]+\\.1$")
foreach(page ${staged})
  execute_process(COMMAND gzip -9nf "${page}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${page}")
  endif()
endforeach()
