#!/usr/bin/env bash
# Make the Debian packages (libzelmicspi1, libzelmicspi-dev, zelmicspi-tools,
# libzelmicspi-doc) in build-deb/packages, from a build configured for /usr.
#
#   scripts/package-deb.sh           make the packages
#   scripts/package-deb.sh --check   make them, install them, check the
#                                    installed files as a user meets them
#                                    (tests/install/check_installed.sh: a C
#                                    application with pkg-config, a C++ one
#                                    with find_package, both run against the
#                                    installed simulator), remove them again
#
# --check installs into /usr, so it needs root, and refuses to run where a
# zelmicspi package is installed already.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build-deb
"$top/scripts/install-deps.sh"

# Only what the packages hold is built: installing does not build "all".
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
    -DZELMICSPI_WERROR=ON -DZELMICSPI_BUILD_TESTS=OFF -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target zelmicspi quenvoUSB quenvoSerial zelmic zelmic-sim man docs
rm -rf "$build/packages"
(cd "$build" && cpack -G DEB)
packages=("$build"/packages/*.deb)
for package in "${packages[@]}"; do
    echo "== $(basename "$package")"
    dpkg-deb --field "$package" Package Version Depends
    dpkg-deb --contents "$package" | awk '{ $1 = $2 = $3 = $4 = $5 = ""; sub(/^ */, "   "); print }'
done

[ "${1:-}" = "--check" ] || exit 0

names=(libzelmicspi1 libzelmicspi-dev zelmicspi-tools libzelmicspi-doc)
for name in "${names[@]}"; do
    if dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q "install ok installed"; then
        echo "package-deb.sh: $name is installed already; --check installs and removes its own" >&2
        exit 1
    fi
done
if [ "$(id -u)" -ne 0 ]; then
    echo "package-deb.sh: --check installs the packages into /usr and needs root" >&2
    exit 1
fi
trap 'dpkg --purge "${names[@]}" >/dev/null' EXIT
dpkg --install "${packages[@]}"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
"$top/tests/install/check_installed.sh" /usr "$version" "$build/check"
