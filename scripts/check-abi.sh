#!/usr/bin/env bash
# Compare the ABI of the three Linux libraries (libzelmicspi.so.1,
# libquenvoUSB.so.1, libquenvoSerial.so.1) with the 1.0 baseline in abi/,
# with abidiff, counting only what the public headers declare. An
# incompatible change (a call removed, a parameter or a public type changed)
# fails; a compatible one (a call added) is shown and passes, and belongs in
# the next minor version, with the baseline made anew when it is released.
#
#   scripts/check-abi.sh [BUILD]           compare BUILD's libraries (built
#                                          with debug information, in
#                                          build-abi when none is given)
#   scripts/check-abi.sh --update [BUILD]  write the baseline from BUILD
#
# CI compares the optimised build of scripts/test.sh (build-release).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
update=no
if [ "${1:-}" = "--update" ]; then
    update=yes
    shift
fi
build=$(realpath -m "${1:-$top/build-abi}")
"$top/scripts/install-deps.sh"

if [ $# -eq 0 ]; then
    # abidw reads the libraries' DWARF: a build with debug information, of
    # only the libraries.
    cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELMICSPI_WERROR=ON \
        -DZELMICSPI_BUILD_TESTS=OFF -DZELMICSPI_BUILD_TOOLS=OFF >/dev/null
    cmake --build "$build" -j"$(nproc)" --target zelmicspi quenvoUSB quenvoSerial
fi

# What a user's code sees: only the types these headers declare count.
headers=(--headers-dir "$top/include" --headers-dir "$top/drivers/include")
libraries=("$build/src/libzelmicspi.so.1" "$build/drivers/libquenvoUSB.so.1" "$build/drivers/libquenvoSerial.so.1")
failed=()
for library in "${libraries[@]}"; do
    [ -f "$library" ] || { echo "check-abi.sh: no $library (is $build a Linux build?)" >&2; exit 1; }
    name=$(basename "$library" .so.1)
    baseline=$top/abi/$name.abi
    if [ "$update" = yes ]; then
        mkdir -p "$top/abi"
        # No build paths in the file: the baseline is the same from any tree.
        abidw --no-corpus-path --no-comp-dir-path --no-show-locs --drop-private-types "${headers[@]}" --out-file "$baseline" "$library"
        # The source files' paths, relative to the tree.
        sed -i "s|path='$top/|path='|" "$baseline"
        echo "wrote $baseline"
        continue
    fi
    status=0
    report=$(abidiff "${headers[@]/--headers-dir/--headers-dir2}" "$baseline" "$library") ||
        status=$?
    # abidiff's status is a bit field: 1 an error, 2 a usage error, 4 an ABI
    # change, 8 an incompatible one.
    if [ $((status & 11)) -ne 0 ]; then
        echo "$report" >&2
        echo "check-abi.sh: $name's ABI breaks the baseline abi/$name.abi" >&2
        failed+=("$name")
    elif [ $((status & 4)) -ne 0 ]; then
        echo "$report"
        echo "$name: compatible ABI changes from the baseline"
    else
        echo "$name: the baseline's ABI"
    fi
done
[ ${#failed[@]} -eq 0 ] || exit 1
