#!/usr/bin/env bash
# Build and run every test: the Linux suites, then the Windows builds' under
# wine (scripts/test-windows.sh, 32- and 64-bit).
#
#   scripts/test.sh [--linux]      --linux: the Linux suites only
#
# The Linux suites run four times, each build with warnings as errors: the plain debug build, an optimised build (the optimiser finds
# warnings of its own), under AddressSanitizer with UndefinedBehaviorSanitizer,
# and under ThreadSanitizer. The Python package's tests run against the plain
# build: a sanitizer's runtime must be the first library a process loads,
# which a Python interpreter's is not; for the same reason the .NET binding's
# tests (ctest tests run under mono) are registered in the plain and the
# optimised builds only. The plain build also makes the manual
# (the docs target), which fails on any doxygen warning.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
windows=yes
case "${1:-}" in
--linux) windows=no ;;
"") ;;
*) echo "usage: scripts/test.sh [--linux]" >&2; exit 2 ;;
esac
"$top/scripts/install-deps.sh"

run_suite() {
    local dir=$1; shift
    echo "== $dir"
    cmake -S "$top" -B "$top/$dir" -DZELMICSPI_WERROR=ON "$@" >/dev/null
    cmake --build "$top/$dir" -j"$jobs"
    (cd "$top/$dir" && ctest --output-on-failure -j"$jobs" --timeout 300)
}

run_suite build-test -DCMAKE_BUILD_TYPE=Debug
cmake --build "$top/build-test" --target docs
# Debian's interpreter, which has Debian's pytest, whatever else is on PATH.
python=/usr/bin/python3
[ -x "$python" ] || python=python3
echo "== python (against build-test)"
ZELMICSPI_DIR="$top/build-test" PYTHONDONTWRITEBYTECODE=1 "$python" -m pytest -q -p no:cacheprovider "$top/python"
run_suite build-release -DCMAKE_BUILD_TYPE=RelWithDebInfo
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DZELMICSPI_SANITIZE=address,undefined
TSAN_OPTIONS=halt_on_error=1 \
    run_suite build-tsan -DCMAKE_BUILD_TYPE=Debug -DZELMICSPI_SANITIZE=thread
echo "all Linux tests passed"
if [ "$windows" = yes ]; then
    "$top/scripts/test-windows.sh"
    echo "all tests passed"
fi
