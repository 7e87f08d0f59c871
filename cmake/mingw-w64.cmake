# Cross build for 64-bit Windows with Debian's MinGW-w64 (package mingw-w64), the
# POSIX-threads flavour: std::thread and std::mutex need it. Used by scripts/build-windows.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZIMBREL_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZIMBREL_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZIMBREL_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ZIMBREL_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ZIMBREL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs built here run under Wine: ctest starts every test program through it.
find_program(ZIMBREL_WINE NAMES wine wine64)
if(ZIMBREL_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ZIMBREL_WINE})
endif()

# The shipped program's debug information is moved to a file beside it with MinGW's
# objcopy (CMakeLists.txt).
set(CMAKE_OBJCOPY ${ZIMBREL_MINGW_PREFIX}-objcopy CACHE FILEPATH "MinGW-w64 objcopy")
