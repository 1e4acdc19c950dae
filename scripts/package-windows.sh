#!/usr/bin/env bash
# Make the Windows zip, build-win/packages/zelmicspi-<version>-win32.zip, from
# the cross build that scripts/test-windows.sh makes (made here when it is
# missing), and check that it is complete: the three DLLs, their import
# libraries in both formats, the headers, zelmic.exe and README.md. A 64-bit
# build directory gives zelmicspi-<version>-win64.zip.
#
#   scripts/package-windows.sh [build directory]     (default: build-win)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$top/build-win}")

"$top/scripts/install-deps.sh" --windows
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$top" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-i686-w64-mingw32.cmake" \
        -DZELMICSPI_WERROR=ON -DZELMICSPI_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j"$(nproc)"
rm -rf "$build/packages"
(cd "$build" && cpack -G ZIP)

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
zips=("$build/packages/zelmicspi-$version"-win*.zip)
if [ ${#zips[@]} -ne 1 ] || [ ! -f "${zips[0]}" ]; then
    echo "package-windows.sh: cpack made no zelmicspi-$version-win32.zip or -win64.zip" >&2
    exit 1
fi
zip=${zips[0]}
unzip -l "$zip"

top_dir=$(basename "$zip" .zip)
expected=(
    bin/zelmicspi.dll bin/quenvoUSB.dll bin/quenvoSerial.dll bin/zelmic.exe
    lib/libzelmicspi.dll.a lib/libquenvoUSB.dll.a lib/libquenvoSerial.dll.a
    include/zelmicspi.h include/zelmicspi_version.h include/quenvo.h include/quenvoUSB.h
    include/quenvoSerial.h
    README.md
)
# The Microsoft-format import libraries, where the build makes them with
# LLVM's dlltool (cmake/windows-dll.cmake).
if grep -q '^ZELMICSPI_LLVM_DLLTOOL:FILEPATH=/' "$build/CMakeCache.txt"; then
    expected+=(lib/zelmicspi.lib lib/quenvoUSB.lib lib/quenvoSerial.lib)
fi
listing=$(unzip -Z1 "$zip")
missing=()
for file in "${expected[@]}"; do
    grep -qxF "$top_dir/$file" <<<"$listing" || missing+=("$file")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "package-windows.sh: $(basename "$zip") lacks: ${missing[*]}" >&2
    exit 1
fi
echo "$(basename "$zip") holds every artifact"
