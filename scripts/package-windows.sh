#!/usr/bin/env bash
# Make the Windows zips from the cross builds that scripts/test-windows.sh
# makes (made here when they are missing), and check that each is complete
# and of its own architecture: the three DLLs and zelmic.exe, each with its
# .debug file and a debug link to it, their import libraries in both
# formats, the headers, zelmicspi.pc (which must give the folders of wherever
# the zip is unpacked), the .NET assembly with its XML docs (the same file in
# both, built for any CPU), the manual as HTML (docs/), README.md, LICENSE and
# NEWS.md.
#
#   build-win/packages/zelmicspi-<version>-win32.zip     32-bit x86, the primary one
#   build-win64/packages/zelmicspi-<version>-win64.zip   64-bit x64, for 64-bit hosts
#
#   scripts/package-windows.sh [--x86 | --x64 [build directory]]
#
# Without an option both, in those build directories; with one, only that
# one, from the build directory given.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

# package ARCH BUILD: make and check the zip of one cross build.
package() {
    local arch=$1 build=$2 toolchain suffix format
    if [ "$arch" = x64 ]; then
        toolchain=$top/cmake/toolchain-x86_64-w64-mingw32.cmake suffix=win64 format=pei-x86-64
    else
        toolchain=$top/cmake/toolchain-i686-w64-mingw32.cmake suffix=win32 format=pei-i386
    fi
    if [ ! -f "$build/CMakeCache.txt" ]; then
        cmake -S "$top" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DZELMICSPI_WERROR=ON -DZELMICSPI_BUILD_TESTS=OFF >/dev/null
    fi
    cmake --build "$build" -j"$(nproc)"
    cmake --build "$build" --target docs
    rm -rf "$build/packages"
    (cd "$build" && cpack -G ZIP)

    local version zip
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
    zip=$build/packages/zelmicspi-$version-$suffix.zip
    if [ ! -f "$zip" ]; then
        echo "package-windows.sh: cpack made no $(basename "$zip") in $build" \
            "(is it a build for the other architecture?)" >&2
        return 1
    fi
    unzip -l "$zip"

    local top_dir programs expected
    top_dir=$(basename "$zip" .zip)
    programs=(bin/zelmicspi.dll bin/quenvoUSB.dll bin/quenvoSerial.dll bin/zelmic.exe)
    expected=(
        "${programs[@]}"
        "${programs[@]/%/.debug}"
        lib/libzelmicspi.dll.a lib/libquenvoUSB.dll.a lib/libquenvoSerial.dll.a
        lib/zelmicspi.lib lib/quenvoUSB.lib lib/quenvoSerial.lib
        include/zelmicspi/zelmicspi.h include/zelmicspi/zelmicspi_version.h include/zelmicspi/quenvo.h
        include/zelmicspi/quenvoUSB.h include/zelmicspi/quenvoSerial.h
        lib/pkgconfig/zelmicspi.pc lib/cmake/zelmicspi/zelmicspiConfig.cmake
        bin/Zelmicspi.dll bin/Zelmicspi.xml
        docs/index.html docs/zelmicspi_8h.html docs/quenvoUSB_8h.html docs/quenvoSerial_8h.html
        README.md LICENSE NEWS.md
    )
    local listing missing=() file
    listing=$(unzip -Z1 "$zip")
    for file in "${expected[@]}"; do
        grep -qxF "$top_dir/$file" <<<"$listing" || missing+=("$file")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "package-windows.sh: $(basename "$zip") lacks: ${missing[*]}" >&2
        return 1
    fi

    # A 64-bit host can't load a 32-bit DLL, nor the other way round. Each
    # program is stripped, and links to a .debug file that holds its DWARF.
    local objdump unpacked wrong=() undebuggable=() sections
    objdump=$(sed -n 's/^CMAKE_OBJDUMP:FILEPATH=//p' "$build/CMakeCache.txt")
    unpacked=$(mktemp -d)
    unzip -q "$zip" -d "$unpacked"
    for file in "${programs[@]}"; do
        "$objdump" -f "$unpacked/$top_dir/$file" | grep -q "file format $format\$" || wrong+=("$file")
        sections=$("$objdump" -h "$unpacked/$top_dir/$file")
        if grep -q "\.debug_info" <<<"$sections" || ! grep -q "\.gnu_debuglink" <<<"$sections" ||
            ! "$objdump" -h "$unpacked/$top_dir/$file.debug" | grep -q "\.debug_info"; then
            undebuggable+=("$file")
        fi
    done
    if [ ${#wrong[@]} -gt 0 ]; then
        echo "package-windows.sh: $(basename "$zip") holds programs that are not $format: ${wrong[*]}" >&2
        return 1
    fi
    if [ ${#undebuggable[@]} -gt 0 ]; then
        echo "package-windows.sh: $(basename "$zip") holds programs whose debug information is not" \
            "split into a linked .debug file: ${undebuggable[*]}" >&2
        return 1
    fi

    # zelmicspi.pc names no folder of this machine, only its own place.
    local cflags expected_cflags
    cflags=$(PKG_CONFIG_PATH=$unpacked/$top_dir/lib/pkgconfig pkg-config --cflags-only-I zelmicspi)
    read -r cflags <<<"$cflags"
    expected_cflags="-I$unpacked/$top_dir/lib/pkgconfig/../../include/zelmicspi"
    if [ "$cflags" != "$expected_cflags" ] || grep -qF "$build" "$unpacked/$top_dir/lib/pkgconfig/zelmicspi.pc"; then
        echo "package-windows.sh: $(basename "$zip")'s zelmicspi.pc does not follow where it is unpacked:" >&2
        cat "$unpacked/$top_dir/lib/pkgconfig/zelmicspi.pc" >&2
        return 1
    fi
    rm -rf "$unpacked"
    echo "$(basename "$zip") holds every artifact, all $format, with split debug information"
}

"$top/scripts/install-deps.sh" --windows
case "${1:-}" in
--x86) package x86 "$(realpath -m "${2:-$top/build-win}")" ;;
--x64) package x64 "$(realpath -m "${2:-$top/build-win64}")" ;;
"")
    package x86 "$top/build-win"
    package x64 "$top/build-win64"
    ;;
*)
    echo "usage: scripts/package-windows.sh [--x86 | --x64 [build directory]]" >&2
    exit 2
    ;;
esac
