#!/usr/bin/env bash
# The manual pages were made from the programs themselves: each has its
# title line with the project's version, renders without a warning, has the
# sections a user looks for, and carries what the program's --help says;
# zelmic's names every subcommand of the tool's table with each of its
# options. No identifier is hyphenated across a line, even on a narrow
# terminal, and none of the option parser's raw notes is left in (nor, in
# zelmic-sim's, its notation for values).
#
#   check_man_pages.sh MAN_DIRECTORY VERSION ZELMIC LIST_SUBCOMMANDS
set -euo pipefail
dir=$1
version=$2
zelmic=$3
list_subcommands=$4
failed=0
fail() { echo "check_man_pages.sh: $*" >&2; failed=1; }

render() { # page, width
    LC_ALL=C.UTF-8 MANWIDTH=$2 man --warnings -l "$1" 2>"$dir/render.warnings"
}

check() { # program, sections beyond the common ones, words its page must hold
    local program=$1 page=$dir/$1.1 sections=$2 text narrow word section
    shift 2
    [ -f "$page" ] || { fail "no $page"; return; }
    head -n 5 "$page" | grep -q "^\.TH ${program^^} \"1\" .* \"${program} ${version}\"" ||
        fail "$page: no title line for $program $version"
    text=$(render "$page" 200) || fail "$page does not render"
    [ ! -s "$dir/render.warnings" ] || fail "$page: $(cat "$dir/render.warnings")"
    for word in "$@"; do
        grep -qF -- "$word" <<<"$text" || fail "$page does not mention $word"
    done
    while read -r section; do
        grep -qx "$section" <<<"$text" || fail "$page has no $section section"
    done < <(printf '%s\n' SYNOPSIS DESCRIPTION "EXIT STATUS" ENVIRONMENT FILES EXAMPLES "SEE ALSO" $sections)
    ! grep -qE '(Excludes|Needs):' <<<"$text" || fail "$page keeps the option parser's notes: $(grep -E '(Excludes|Needs):' <<<"$text" | head -1)"
    # At 40 columns lines break often: a name the page holds must still be
    # whole, not hyphenated at the end of a line.
    narrow=$(render "$page" 40)
    ! grep -qE '[[:alnum:]_]‐$|[[:alnum:]_]-$' <<<"$narrow" ||
        fail "$page hyphenates words at a line's end: $(grep -E '[[:alnum:]_]‐$|[[:alnum:]_]-$' <<<"$narrow" | head -3 | tr '\n' '|')"
}

check zelmic OPTIONS --usb --serial --json --find --match --reconnect identify trace ZELMICSPI_CallMethod zelmicLog.txt \
    TMPDIR ZELMICSPI_DIR "BATCH FILES" --keep-going
check zelmic-sim OPTIONS --link --verbose --replay 0x104 zelmicLog.txt "--ident N" Diagnostics
# zelmic-sim's page names its values in words of its own (N, MS, FILE).
sim_text=$(render "$dir/zelmic-sim.1" 200)
for artefact in TEXT UINT "NUMBER in" REQUIRED; do
    ! grep -qF -- "$artefact" <<<"$sim_text" || fail "$dir/zelmic-sim.1 shows the parser's $artefact"
done

# Every subcommand of the table, as "zelmic PATH", and each of its options.
text=$(render "$dir/zelmic.1" 200)
while read -r path; do
    grep -qE "^ *zelmic $path( |:|$)" <<<"$text" || { fail "zelmic.1 has no page for zelmic $path"; continue; }
    section=$(awk -v head="zelmic $path" 'index($0, head " ") || index($0, head ":") { on = 1; next }
        on && /^   zelmic / { exit } on' <<<"$text")
    for option in $("$zelmic" $path --help | grep -oE '^  --[a-z-]+' || true); do
        grep -qF -- "$option" <<<"$section" || fail "zelmic.1: zelmic $path does not list $option"
    done
done < <("$list_subcommands")

exit $failed
