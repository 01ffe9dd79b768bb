# Cross-builds the Windows program (zrp.exe, the DOS build's rules) with
# Debian's MinGW-w64 compiler (package g++-mingw-w64-x86-64-posix):
#
#   cmake -S . -B build/windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZRP_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZRP_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZRP_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ZRP_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ZRP_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests of the Windows build run under Wine when it is there.
find_program(ZRP_WINE NAMES wine wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(ZRP_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ZRP_WINE})
endif()
