# The warnings of the project's own code, set per target so that nothing of
# it reaches code built beside ours (a package's sources, a consumer's
# project). Every target of ours calls it with one line:
#
#   converter_warnings(<target>)
#
# CONVERTER_WERROR makes them errors; the ci, sanitize and tsan presets turn
# it on, a plain configure leaves it off so that a newer compiler's new
# warning does not stop someone's build. The fuzz project includes this
# module too and leaves CONVERTER_WERROR off: a warning that clang alone gives
# is reported there, not allowed to stop the fuzzing.
include_guard(GLOBAL)

option(CONVERTER_WERROR "Treat the project's warnings as errors" OFF)

function(converter_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wfloat-conversion -Wcast-qual)
  # GCC 12 reports false -Wrestrict overlaps inside std::string concatenation
  # at -O3 (a known compiler fault); the warning finds nothing real here.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(CONVERTER_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
