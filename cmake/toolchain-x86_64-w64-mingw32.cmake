# Cross build for 64-bit Windows, for 64-bit hosts, which can't load a 32-bit
# DLL, with Debian's mingw-w64 (package g++-mingw-w64-x86-64-posix). Use it as
#   cmake -S . -B build-win64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-x86_64-w64-mingw32.cmake
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(ZELMICSPI_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-w64.cmake)
