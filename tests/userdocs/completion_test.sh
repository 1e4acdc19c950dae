#!/usr/bin/env bash
# zelmic's bash completion offers the tool's subcommands, as its table has
# them, and its global options, past options and their values.
#
#   completion_test.sh COMPLETION_SCRIPT ZELMIC LIST_SUBCOMMANDS
set -euo pipefail
completion=$1
zelmic=$2
table=$("$3")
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
expect_same "zelmic <TAB>" "$top" "$(complete_words "")"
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

globals="--usb --serial --baud --block-mode --timeout --json --log --trace --help --version"
expect_within "zelmic --<TAB>" "$globals" "$(complete_words --)"
expect_within "zelmic read --<TAB>" "$globals" "$(complete_words read --)"
# --serial may go without a device, so the subcommands follow it too;
# --usb always takes one.
expect_within "zelmic --serial <TAB>" "identify demo" "$(complete_words --serial "")"
expect_same "zelmic --usb iden<TAB>" "" "$(complete_words --usb iden)"
expect_within "zelmic --usb /dev/nul<TAB>" "/dev/null" "$(complete_words --usb /dev/nul)"

exit $failed
