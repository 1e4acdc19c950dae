#!/usr/bin/env bash
# Build the fuzz targets with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and run each for a while. The same build
# compiles the whole tree with clang's -Wthread-safety as an error, which
# checks the lock annotations and keeps the code building with a second
# compiler.
#
#   scripts/fuzz.sh [seconds] [target...]
#
# seconds: how long each target runs (default 20; 0 only builds). Targets:
# library, transports, serial_frame, usb_frame, sim_protocol, tool_text, telnet (default: all). Each starts
# from its seeds in fuzz/corpus/<target> and keeps what it finds in
# build-fuzz/corpus/<target>; an input that breaks a target is written to
# build-fuzz/crashes/ and the script fails.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-20}
shift || true
targets=("$@")
"$top/scripts/install-deps.sh"

llvm=/usr/lib/llvm-14/bin
build=$top/build-fuzz
echo "== $(basename "$build") (clang, -Wthread-safety)"
CC=$llvm/clang CXX=$llvm/clang++ cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZELMICSPI_WERROR=ON -DZELMICSPI_FUZZ=ON -DZELMICSPI_SANITIZE=address,undefined \
    -DZELMICSPI_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
[ "$seconds" -gt 0 ] || exit 0
# By default every target the build made.
if [ ${#targets[@]} -eq 0 ]; then
    for program in "$build"/fuzz/*_fuzz; do
        name=$(basename "$program")
        targets+=("${name%_fuzz}")
    done
fi

mkdir -p "$build/crashes"
for target in "${targets[@]}"; do
    echo "== fuzz $target for ${seconds}s"
    mkdir -p "$build/corpus/$target"
    # The found corpus first: libFuzzer adds what it finds to the first folder.
    log=$build/$target.log
    if ! UBSAN_OPTIONS=print_stacktrace=1 "$build/fuzz/${target}_fuzz" -max_total_time="$seconds" -timeout=10 \
        -print_final_stats=1 -artifact_prefix="$build/crashes/$target-" \
        "$build/corpus/$target" "$top/fuzz/corpus/$target" >"$log" 2>&1; then
        grep -v '^#\|^INFO\|NEW_FUNC' "$log" | tail -60 >&2
        echo "fuzz target $target failed; the input is in $build/crashes/" >&2
        exit 1
    fi
    grep '^stat::number_of_executed_units\|^stat::peak_rss_mb' "$log"
done
echo "all fuzz targets ran clean"
