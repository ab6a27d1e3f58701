# The clang++ of the developers' clang presets: the release's, as
# tools/find-clang finds it (the plain clang++ of Debian's clang package,
# else the newest clang++-N on the PATH), so that no preset pins a version.
if(NOT DEFINED CMAKE_CXX_COMPILER)
  execute_process(COMMAND ${CMAKE_CURRENT_LIST_DIR}/../tools/find-clang clang++
    OUTPUT_VARIABLE TUNLIN_CLANGXX OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE TUNLIN_CLANGXX_MISSING)
  if(TUNLIN_CLANGXX_MISSING)
    message(FATAL_ERROR "No clang++ for this preset: tools/install-deps tests installs it")
  endif()
  set(CMAKE_CXX_COMPILER ${TUNLIN_CLANGXX})
endif()
