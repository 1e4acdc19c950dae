#!/usr/bin/env bash
# The manual pages were made from the programs themselves: each has its
# title line with the project's version, renders without a warning, and
# carries what the program's --help says, and zelmic-sim's none of the
# command-line parser's own notation.
#
#   check_man_pages.sh MAN_DIRECTORY VERSION
set -euo pipefail
dir=$1
version=$2
fail() { echo "check_man_pages.sh: $*" >&2; exit 1; }

check() { # program, words its page must hold
    local page=$dir/$1.1 text word
    shift
    [ -f "$page" ] || fail "no $page"
    head -n 5 "$page" | grep -q "^\.TH ${program^^} \"1\" .* \"${program} ${version}\"" ||
        fail "$page: no title line for $program $version"
    text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man --warnings -l "$page" 2>"$dir/$program.warnings") ||
        fail "$page does not render"
    [ ! -s "$dir/$program.warnings" ] || fail "$page: $(cat "$dir/$program.warnings")"
    for word in "$@"; do
        grep -qF -- "$word" <<<"$text" || fail "$page does not mention $word"
    done
}

program=zelmic check zelmic SYNOPSIS OPTIONS --usb --serial --json --find --match --reconnect identify trace "SEE ALSO"
program=zelmic-sim check zelmic-sim SYNOPSIS --link --verbose --replay 0x104 "SEE ALSO" "--ident N" Diagnostics
sim_text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$dir/zelmic-sim.1")
for artefact in TEXT UINT "NUMBER in" Needs: Excludes: REQUIRED; do
    ! grep -qF -- "$artefact" <<<"$sim_text" || fail "$dir/zelmic-sim.1 shows the parser's $artefact"
done
