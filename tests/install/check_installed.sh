#!/usr/bin/env bash
# Check an installed zelmicspi as a user meets it: zelmicspi.pc names the
# prefix it was installed under and the expected version; the libraries carry
# versioned SONAMEs; the installed programs find the libraries without
# LD_LIBRARY_PATH, and have their manual pages and zelmic its bash
# completion beside them; and two applications build against the installed files,
# identify.c with pkg-config and generic_calls.cpp with find_package, and run
# against the installed simulator.
#
#   check_installed.sh PREFIX VERSION WORK_DIRECTORY
#
# A prefix whose library folder the loader searches anyway (/usr, where the
# Debian packages go) needs no search path at all; under any other prefix the
# C application is linked with an RPATH, as pkg-config leaves that to its user.
set -euo pipefail
prefix=$1
version=$2
work=$3
here=$(cd "$(dirname "$0")" && pwd)
examples=$(cd "$here/../../examples" && pwd)
unset LD_LIBRARY_PATH
major=${version%%.*}

fail() { echo "check_installed.sh: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"

# ---- zelmicspi.pc --------------------------------------------------------
multiarch=$(${CC:-cc} -print-multiarch 2>/dev/null || true)
pcdir=
for dir in "$prefix/lib/pkgconfig" "$prefix/lib/$multiarch/pkgconfig" "$prefix/lib64/pkgconfig"; do
    if [ -f "$dir/zelmicspi.pc" ]; then pcdir=$dir; break; fi
done
[ -n "$pcdir" ] || fail "no zelmicspi.pc under $prefix"
# pkg-config searches /usr's folders by itself.
[ "$prefix" = /usr ] || export PKG_CONFIG_PATH=$pcdir
[ "$(pkg-config --variable=prefix zelmicspi)" = "$prefix" ] ||
    fail "zelmicspi.pc names prefix $(pkg-config --variable=prefix zelmicspi), not $prefix"
libdir=$(pkg-config --variable=libdir zelmicspi)
case "$libdir" in *//*) fail "zelmicspi.pc has libdir $libdir" ;; esac
[ "$libdir/pkgconfig" = "$pcdir" ] || fail "zelmicspi.pc has libdir $libdir, but lies in $pcdir"
[ "$(pkg-config --modversion zelmicspi)" = "$version" ] ||
    fail "zelmicspi.pc has version $(pkg-config --modversion zelmicspi), not $version"

# ---- the libraries and the programs --------------------------------------
for name in zelmicspi quenvoUSB quenvoSerial; do
    soname=$(readelf -d "$libdir/lib$name.so" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p')
    [ "$soname" = "lib$name.so.$major" ] || fail "lib$name.so has SONAME '$soname', not lib$name.so.$major"
    [ -f "$libdir/lib$name.so.$version" ] || fail "no lib$name.so.$version in $libdir"
done
# The headers in a folder of their own, none among other packages' headers.
headers=(zelmicspi.h zelmicspi_version.h quenvo.h quenvoUSB.h quenvoSerial.h)
for header in "${headers[@]}"; do
    [ -f "$prefix/include/zelmicspi/$header" ] || fail "no $header in $prefix/include/zelmicspi"
    [ ! -e "$prefix/include/$header" ] || fail "$header is installed in $prefix/include itself"
done
read -r cflags <<<"$(pkg-config --cflags-only-I zelmicspi)"
[ "$cflags" = "-I$prefix/include/zelmicspi" ] ||
    fail "zelmicspi.pc has Cflags '$cflags', not -I$prefix/include/zelmicspi"
# The licence: a Debian package's copyright file, or the tree's own.
[ -f "$prefix/share/doc/zelmicspi/LICENSE" ] || [ -f "$prefix/share/doc/libzelmicspi$major/copyright" ] ||
    fail "no licence under $prefix/share/doc"
for program in zelmic zelmic-sim; do
    [ -x "$prefix/bin/$program" ] || fail "$program is not installed in $prefix/bin"
done
# The tool must load the installed libraries, not the build tree's.
for name in zelmicspi quenvoUSB quenvoSerial; do
    resolved=$(ldd "$prefix/bin/zelmic" | sed -n "s/^[[:space:]]*lib$name\.so\.$major => \([^ ]*\) .*/\1/p")
    [ "$(realpath "$resolved" 2>/dev/null)" = "$(realpath "$libdir/lib$name.so.$major")" ] ||
        fail "the installed zelmic loads lib$name.so.$major from '$resolved', not from $libdir"
done
[ "$("$prefix/bin/zelmic" --version)" = "zelmic $version" ] || fail "zelmic --version does not say $version"
for page in zelmic zelmic-sim; do
    # A Debian package's are compressed.
    [ -f "$prefix/share/man/man1/$page.1" ] || [ -f "$prefix/share/man/man1/$page.1.gz" ] || fail "no manual page $page.1 in $prefix/share/man/man1"
done
[ -f "$prefix/share/bash-completion/completions/zelmic" ] ||
    fail "zelmic's bash completion is not in $prefix/share/bash-completion/completions"
# The manual: its HTML, and a section-3 page per call that leads to its
# header's page.
[ -f "$prefix/share/doc/zelmicspi/html/index.html" ] || fail "no manual in $prefix/share/doc/zelmicspi/html"
for page in zelmicspi.h ZELMICSPI_GetIdent QUENVOUSB_Open QUENVOSERIAL_Transceive SimpleRead; do
    found=$(ls "$prefix/share/man/man3/$page.3"* 2>/dev/null | head -n 1)
    [ -n "$found" ] || { fail "no manual page $page.3 in $prefix/share/man/man3"; continue; }
    MANPATH=$prefix/share/man man -w 3 "$page" >/dev/null 2>&1 || fail "man 3 $page does not find its page"
done

# ---- a C application, with pkg-config ------------------------------------
rpath=()
[ "$prefix" = /usr ] || rpath=(-Wl,-rpath,"$libdir")
# shellcheck disable=SC2046 # pkg-config's output is a list of flags
${CC:-cc} -std=c11 -Wall -Werror "$examples/identify.c" -o "$work/identify" \
    $(pkg-config --cflags --libs zelmicspi) "${rpath[@]}"
"$here/with_simulator.sh" "$prefix/bin/zelmic-sim" "$work/identify" >"$work/identify.out" ||
    { cat "$work/identify.out"; fail "identify failed against the simulator"; }
grep -q "^zelmicspi *$version\$" "$work/identify.out" || fail "identify was built with another version's header"
grep -q "^ident *0x1234\$" "$work/identify.out" || { cat "$work/identify.out"; fail "identify did not identify the simulator"; }

# ---- a C++ application, with find_package --------------------------------
cmake_args=(-DZELMICSPI_EXPECTED_VERSION="$version" -DZELMICSPI_EXAMPLES="$examples")
[ "$prefix" = /usr ] || cmake_args+=(-DCMAKE_PREFIX_PATH="$prefix")
cmake -S "$here/consumer" -B "$work/consumer" "${cmake_args[@]}" >"$work/consumer.log" ||
    { cat "$work/consumer.log"; fail "the find_package consumer did not configure"; }
cmake --build "$work/consumer" >>"$work/consumer.log" ||
    { cat "$work/consumer.log"; fail "the find_package consumer did not build"; }
"$here/with_simulator.sh" "$prefix/bin/zelmic-sim" "$work/consumer/generic_calls" >"$work/generic_calls.out" ||
    { cat "$work/generic_calls.out"; fail "generic_calls failed against the simulator"; }
echo "the zelmicspi installed in $prefix is complete: version $version, both applications ran"
