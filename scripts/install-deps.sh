#!/usr/bin/env bash
# Install the Debian packages the build and the tests need, if any is missing
# (Mono's compiler and runtime for the .NET binding among them);
# with --windows, those of the Windows cross builds and wine too (a Windows
# run also builds the Linux simulator, with its manual pages). Installing
# needs root; otherwise the missing packages are named and the script fails.
set -euo pipefail

packages=(cmake g++ make pkg-config libgtest-dev libgmock-dev valgrind libcli11-dev nlohmann-json3-dev
    python3 python3-pytest python3-setuptools python3-wheel python3-pip python3-venv doxygen
    dpkg-dev file clang-14 libclang-rt-14-dev help2man ser2net socat
    mono-mcs mono-runtime libmono-system-core4.0-cil
    debhelper dh-python pybuild-plugin-pyproject python3-build python3-installer lintian abigail-tools)
if [ "${1:-}" = "--windows" ]; then
    # The 32-bit and the 64-bit toolchains and wine; LLVM's clang-cl, lld-link
    # and llvm-dlltool for the Microsoft-format import libraries and the
    # hosts built as the Microsoft toolchain builds them.
    packages+=(g++-mingw-w64-i686 g++-mingw-w64-i686-posix wine wine32:i386 googletest binutils-mingw-w64-i686
        g++-mingw-w64-x86-64 g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine64
        unzip clang-14 clang-tools-14 lld-14 llvm-14)
fi

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

# wine32:i386 is found only once dpkg knows the i386 architecture.
add_i386=no
if [ "${1:-}" = "--windows" ] && [ "$(dpkg --print-architecture)" != i386 ] &&
    ! dpkg --print-foreign-architectures | grep -qx i386; then
    add_i386=yes
fi
# Another apt or dpkg run (an unattended upgrade, a second script) holds the
# lock for a while: wait for it rather than fail at once.
apt_get=(apt-get -o DPkg::Lock::Timeout=600)

if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages: ${missing[*]}; as root, run:" >&2
    [ "$add_i386" = no ] || echo "  sudo dpkg --add-architecture i386" >&2
    echo "  sudo ${apt_get[*]} update" >&2
    echo "  sudo ${apt_get[*]} install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
[ "$add_i386" = no ] || dpkg --add-architecture i386
"${apt_get[@]}" update -q
"${apt_get[@]}" install -y -q --no-install-recommends "${missing[@]}"
