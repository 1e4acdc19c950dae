# What the two Windows cross builds share, included by
# toolchain-i686-w64-mingw32.cmake and toolchain-x86_64-w64-mingw32.cmake
# once they have set ZELMICSPI_MINGW_TRIPLE and CMAKE_SYSTEM_PROCESSOR.
#
# The -posix compilers, not the default win32 thread model: GCC 12's win32
# model has no std::thread or std::mutex, and the test suites need both.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${ZELMICSPI_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZELMICSPI_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ZELMICSPI_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ZELMICSPI_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# A DLL or program must run on a machine that has only the Windows system
# DLLs: the GCC runtime, libstdc++ and winpthread go into every binary.
# -static keeps the linker from picking libwinpthread's import library, which
# the posix thread model would otherwise drag in through libstdc++.
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs, and GoogleTest's discovery of their cases, run under wine,
# whose loader starts 64-bit programs too when wine64 is installed, through
# wine_start.sh, which starts a program again when wine failed to start it.
find_program(ZELMICSPI_WINE wine)
if(ZELMICSPI_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tests/windows/wine_start.sh
        env WINEDEBUG=-all "WINEDLLOVERRIDES=mscoree,mshtml=" ${ZELMICSPI_WINE})
endif()
