#!/usr/bin/env bash
# Build and run every Linux test four times, each build with warnings as
# errors: the plain debug build, an optimised build (the optimiser finds
# warnings of its own), under AddressSanitizer with UndefinedBehaviorSanitizer,
# and under ThreadSanitizer.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
"$top/scripts/install-deps.sh"

run_suite() {
    local dir=$1; shift
    echo "== $dir"
    cmake -S "$top" -B "$top/$dir" -DZELMICSPI_WERROR=ON "$@" >/dev/null
    cmake --build "$top/$dir" -j"$jobs"
    (cd "$top/$dir" && ctest --output-on-failure -j"$jobs" --timeout 300)
}

run_suite build-test -DCMAKE_BUILD_TYPE=Debug
run_suite build-release -DCMAKE_BUILD_TYPE=RelWithDebInfo
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DZELMICSPI_SANITIZE=address,undefined
TSAN_OPTIONS=halt_on_error=1 \
    run_suite build-tsan -DCMAKE_BUILD_TYPE=Debug -DZELMICSPI_SANITIZE=thread
echo "all Linux tests passed"
