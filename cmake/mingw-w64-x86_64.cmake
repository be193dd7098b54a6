# Cross build for 64-bit Windows with Debian's MinGW-w64, the toolchain whose
# threads are POSIX threads (its std::thread works; the win32 one has none).
# Used by the windows preset:
#
#   cmake --preset windows && cmake --build --preset windows
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_prefix x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_prefix}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_prefix}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_prefix}-windres)

# Libraries and headers of the target come from the toolchain's own root
# only; the programs run from wherever they are built.
set(CMAKE_FIND_ROOT_PATH /usr/${mingw_prefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The programs take nothing from a DLL of the toolchain (libstdc++, libgcc,
# winpthread): each .exe is copied alone and runs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# ctest (and GoogleTest's discovery of the cases) run the cross-built test
# programs under Wine, with the build folder's prefix.
get_filename_component(converter_wine_run ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${converter_wine_run})
