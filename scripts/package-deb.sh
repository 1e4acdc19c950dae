#!/usr/bin/env bash
# Make the Debian packages (libzelmicspi1, libzelmicspi-dev, zelmicspi-tools,
# python3-zelmicspi, zelmicspi-doc) in build-deb/packages with debhelper, from debian/ and a
# copy of the tree, check them with lintian, which must report nothing, and
# list what each holds.
#
#   scripts/package-deb.sh           make the packages
#   scripts/package-deb.sh --check   first check that they can be installed
#                                    here, then make them, install them,
#                                    check the installed files as a user
#                                    meets them (tests/install/check_installed.sh:
#                                    a C application with pkg-config, a C++ one
#                                    with find_package, both run against the
#                                    installed simulator; the Python package
#                                    against it too), remove them again
#
# --check installs into /usr, so it needs root, and refuses to run where a
# zelmicspi package is installed already: both are checked before anything
# is built.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build-deb
names=(libzelmicspi1 libzelmicspi-dev zelmicspi-tools python3-zelmicspi zelmicspi-doc)

check=no
case "${1:-}" in
--check) check=yes ;;
"") ;;
*) echo "usage: scripts/package-deb.sh [--check]" >&2; exit 2 ;;
esac

if [ "$check" = yes ]; then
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
fi
"$top/scripts/install-deps.sh"

# debhelper builds in the tree it is given and leaves its work (debian/tmp,
# each package's tree) there and the packages beside it: a copy keeps both
# out of the source tree.
rm -rf "$build"
mkdir -p "$build/source" "$build/packages"
tar -C "$top" --exclude=./.git --exclude='./build*' --exclude=./python/build --exclude='*.egg-info' \
    --exclude=__pycache__ -cf - . | tar -C "$build/source" -xf -
maintainer=$(sed -n 's/^Maintainer: //p' "$top/debian/control")
"$top/scripts/debian-changelog.py" "$top/NEWS.md" "$maintainer" >"$build/source/debian/changelog"
# With Debian's own tools only: pybuild builds for the python3.X it finds
# on PATH, which must be Debian's, not a version manager's.
(cd "$build/source" && PATH=/usr/sbin:/usr/bin:/sbin:/bin dpkg-buildpackage --build=binary --no-sign -j"$(nproc)")
mv "$build"/*.deb "$build/packages/"
packages=("$build"/packages/*.deb)
for package in "${packages[@]}"; do
    echo "== $(basename "$package")"
    dpkg-deb --field "$package" Package Version Multi-Arch Depends
    dpkg-deb --contents "$package" | awk '{ $1 = $2 = $3 = $4 = $5 = ""; sub(/^ */, "   "); print }'
done

# lintian at its default level: any error or warning is a fault. (As root it
# says so on stderr, which is no finding.)
echo "== lintian"
findings=$(lintian "${packages[@]}" 2>/dev/null) || true
if [ -n "$findings" ]; then
    echo "$findings" >&2
    echo "package-deb.sh: lintian reports the findings above" >&2
    exit 1
fi
echo "lintian reports nothing on ${#packages[@]} packages"

[ "$check" = yes ] || exit 0

trap 'dpkg --purge "${names[@]}" >/dev/null' EXIT
dpkg --install "${packages[@]}"
version=$(dpkg-deb --field "$build/packages/libzelmicspi1_"*.deb Version)
"$top/tests/install/check_installed.sh" /usr "$version" "$build/check"
# The Python package as installed, with the installed library and simulator
# and nothing from the tree.
(cd "$build/check" && env -u ZELMICSPI_DIR -u PYTHONPATH /usr/bin/python3 -c '
import zelmicspi
assert zelmicspi.__file__.startswith("/usr/lib/python3/dist-packages/"), zelmicspi.__file__
with zelmicspi.Simulator() as sim, zelmicspi.open_usb(sim.device) as instrument:
    print("python3-zelmicspi identified", hex(instrument.ident))
')
