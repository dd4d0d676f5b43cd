# Cross-builds for Windows with Debian's mingw-w64, its posix-threads compilers
# (g++-mingw-w64-x86-64-posix): the win32-threads ones have no std::thread, which the
# renderer's batches use. 64-bit by default; cmake/mingw-w64-i686.cmake builds for
# 32-bit Windows with the same settings.
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
set(CMAKE_SYSTEM_NAME Windows)
if(NOT SKYVALE_MINGW_PROCESSOR)
  set(SKYVALE_MINGW_PROCESSOR x86_64)
endif()
set(CMAKE_SYSTEM_PROCESSOR ${SKYVALE_MINGW_PROCESSOR})

set(SKYVALE_MINGW_PREFIX ${SKYVALE_MINGW_PROCESSOR}-w64-mingw32 CACHE STRING "mingw-w64 tool prefix")
set(CMAKE_C_COMPILER ${SKYVALE_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SKYVALE_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${SKYVALE_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${SKYVALE_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
