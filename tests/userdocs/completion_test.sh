#!/usr/bin/env bash
# zelmic's bash completion offers the tool's subcommands, as its table has
# them, and help; its global options and each subcommand's own, past options
# and their values; the baud rates after --baud and the command names where
# a code goes, as the public headers list them.
#
#   completion_test.sh COMPLETION_SCRIPT ZELMIC LIST_SUBCOMMANDS QUENVO_H ZELMICSPI_H
set -euo pipefail
completion=$1
zelmic=$2
table=$("$3")
rates=$(grep -oE 'RATE\([0-9]+\)' "$4" | grep -oE '[0-9]+' | sort -u)
codes=$(grep -oE 'X\(ZELMICSPI_CMD_[A-Z0-9_]+, "[A-Z0-9_]+"\)' "$5" | grep -oE '"[A-Z0-9_]+"' | tr -d '"' | sort -u)
[ -n "$rates" ] && [ -n "$codes" ] || { echo "completion_test.sh: no rates or codes in the headers" >&2; exit 1; }
# shellcheck source=/dev/null
source "$completion"
failed=0

# The candidates for the last word of: zelmic WORDS..., sorted, one a line.
complete_words() {
    COMP_WORDS=("$zelmic" "$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _zelmic
    printf '%s\n' "${COMPREPLY[@]}" | sort -u | sed '/^$/d'
}

expect_same() { # what, expected, got
    if [ "$2" != "$3" ]; then
        printf 'completion_test.sh: %s\n  expected: %s\n  got:      %s\n' "$1" "$(echo $2)" "$(echo $3)" >&2
        failed=1
    fi
}

expect_within() { # what, words that must be offered, got
    local word
    for word in $2; do
        grep -qx -- "$word" <<<"$3" || { echo "completion_test.sh: $1: $word not offered" >&2; failed=1; }
    done
}

top=$(awk '{ print $1 }' <<<"$table" | sort -u)
expect_same "zelmic <TAB>" "$(printf '%s\nhelp\n' "$top" | sort -u)" "$(complete_words "")"
expect_same "zelmic help <TAB>" "$top" "$(complete_words help "")"
expect_same "zelmic help no2 <TAB>" "$(printf 'get\nset\n')" "$(complete_words help no2 "")"
expect_same "zelmic help --<TAB>" "" "$(complete_words help --)"
top=$(printf '%s\nhelp\n' "$top" | sort -u)
expect_same "zelmic --usb /dev/null --json --timeout=5 <TAB>" "$top" \
    "$(complete_words --usb /dev/null --json --timeout=5 "")"
# A device that happens to bear a subcommand's name is still the device.
expect_same "zelmic --usb no2 <TAB>" "$top" "$(complete_words --usb no2 "")"
expect_same "zelmic --baud 9600 i<TAB>" "$(grep '^i' <<<"$top")" "$(complete_words --baud 9600 i)"
for family in $(awk 'NF > 1 { print $1 }' <<<"$table" | sort -u); do
    members=$(awk -v f="$family" '$1 == f && NF > 1 { print $2 }' <<<"$table" | sort -u)
    expect_same "zelmic $family <TAB>" "$members" "$(complete_words "$family" "")"
    expect_same "zelmic --serial $family <TAB>" "$members" "$(complete_words --serial "$family" "")"
done

# The rates and codes, whole and by a prefix, after options and their values.
expect_same "zelmic --baud <TAB>" "$rates" "$(complete_words --baud "")"
expect_same "zelmic --serial /dev/ttyS0 --baud 11<TAB>" "$(grep '^11' <<<"$rates")" \
    "$(complete_words --serial /dev/ttyS0 --baud 11)"
for generic in read write read-write call; do
    expect_same "zelmic $generic <TAB>" "$codes" "$(complete_words "$generic" "")"
done
expect_same "zelmic --usb /dev/null call QUENVO_N<TAB>" "$(grep '^QUENVO_N' <<<"$codes")" \
    "$(complete_words --usb /dev/null call QUENVO_N)"
expect_same "zelmic read --size 7 <TAB>" "$codes" "$(complete_words read --size 7 "")"
# After the code come hex bytes, which nothing completes.
expect_same "zelmic write QUENVO_O2REF <TAB>" "" "$(complete_words write QUENVO_O2REF "")"

# Each subcommand's own options, beside the global ones.
expect_within "zelmic read --<TAB>" "--size --interval --count" "$(complete_words read --)"
expect_within "zelmic read-write --<TAB>" "--write --size" "$(complete_words read-write --)"
expect_within "zelmic boxes --<TAB>" "--capacity --interval --count" "$(complete_words boxes --)"
expect_within "zelmic trace --<TAB>" "--follow --summary" "$(complete_words trace --)"
expect_within "zelmic batch --<TAB>" "--keep-going" "$(complete_words batch --)"
expect_within "zelmic no2 get --<TAB>" "--interval --count" "$(complete_words no2 get --)"

globals="--usb --serial --baud --block-mode --timeout --json --log --trace --help --version"
expect_within "zelmic --<TAB>" "$globals" "$(complete_words --)"
expect_within "zelmic read --<TAB>" "$globals" "$(complete_words read --)"
# --serial may go without a device, so the subcommands follow it too;
# --usb always takes one.
expect_within "zelmic --serial <TAB>" "identify demo" "$(complete_words --serial "")"
expect_same "zelmic --usb iden<TAB>" "" "$(complete_words --usb iden)"
expect_within "zelmic --usb /dev/nul<TAB>" "/dev/null" "$(complete_words --usb /dev/nul)"

exit $failed
