#!/usr/bin/env bash
# Cross-build the Windows DLLs with mingw-w64 and check them under wine: the
# DLLs' export and import tables, the unit tests against zelmicspi.dll and
# with the core linked in, a C host that loads the DLL at run time, hosts
# built with clang-cl and lld-link as the Microsoft toolchain builds them, and
# end-to-end runs, a test host's and zelmic.exe's, over COM ports that wine
# maps to the pseudo-terminals of the Linux simulator. Exits non-zero on any
# failure.
#
#   tests/windows/run.sh [--x64] [build directory]
#
# 32-bit x86 by default (build directory build-win); --x64 builds and checks
# the 64-bit DLLs instead (build-win64), under 64-bit wine.
#
# Installs the Debian packages it needs when they are missing (as root; it
# names them otherwise). Wine runs in a prefix of its own inside the build
# directory, so the user's ~/.wine is never touched.
set -euo pipefail

top=$(cd "$(dirname "$0")/../.." && pwd)
if [ "${1:-}" = "--x64" ]; then
    shift
    build=$(realpath -m "${1:-$top/build-win64}")
    toolchain=$top/cmake/toolchain-x86_64-w64-mingw32.cmake
else
    build=$(realpath -m "${1:-$top/build-win}")
    toolchain=$top/cmake/toolchain-i686-w64-mingw32.cmake
fi

"$top/scripts/install-deps.sh" --windows

export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX="$build/wine"

# The simulator the end-to-end runs talk to, built for Linux.
cmake -S "$top" -B "$build/linux-sim" -DZELMICSPI_BUILD_TESTS=OFF -DZELMICSPI_WERROR=ON
cmake --build "$build/linux-sim" --target zelmic-sim -j "$(nproc)"

# Optimised and with debug information: the zips are made from these builds
# (scripts/package-windows.sh), so the DLLs tested are the ones shipped, and
# their debug information goes into the zips' .debug files.
cmake -S "$top" -B "$build" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZELMICSPI_WERROR=ON \
    -DZELMICSPI_BUILD_TOOLS=ON \
    -DZELMICSPI_WINDOWS_E2E_SIM="$build/linux-sim/tools/zelmic-sim/zelmic-sim"
cmake --build "$build" -j "$(nproc)"

# The prefix is made once, before the tests, so that no test's time-out has
# to cover it.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot --init
    wineserver --wait
fi
# One wine server for the whole run, with its own log: it takes each COM
# port's terminal as its controlling terminal, and when the simulator closes
# one, the hang-up makes it dump its state to its error output. The log is
# this run's alone: the dumps of many runs come to hundreds of megabytes.
: >"$build/wineserver.log"
wineserver --persistent >>"$build/wineserver.log" 2>&1
trap 'status=$?; wineserver --kill 2>/dev/null || true; exit $status' EXIT
# Wine's services start with the first program and live as long as the
# server. Started here, they hold the log open; started by a test, they would
# hold that test's output open, and ctest would wait for them to the end.
wine cmd /c exit >>"$build/wineserver.log" 2>&1

ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
