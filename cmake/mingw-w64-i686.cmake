# Cross-builds for 32-bit Windows with Debian's mingw-w64 posix-threads compilers
# (g++-mingw-w64-i686-posix). The top-level build keeps the arithmetic on SSE for
# this processor, so the pictures are the 64-bit build's, byte for byte.
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
set(SKYVALE_MINGW_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
