# bash completion for zelmic.
#
# The words come from the zelmic being completed (zelmic --help, zelmic
# FAMILY --help), so they are always that program's own subcommands and
# options. Installed under share/bash-completion/completions, it is loaded
# the first time zelmic is completed; source it to try it by hand.

# Prints "sub NAME" for each subcommand and "opt NAME" or "val NAME" (an
# option that takes a value) for each option of: zelmic WORDS... --help
_zelmic_words()
{
    local zelmic=$1
    shift
    "$zelmic" "$@" --help 2>/dev/null | awk '
        /^[A-Za-z][A-Za-z ]*:$/ { section = $0; next }
        /^$/ { section = ""; next }
        section == "Subcommands:" && /^  [^ -]/ { print "sub " $1 }
        section == "Options:" && /^  -/ {
            kind = ($2 ~ /^[A-Z]+(:|$)/) ? "val" : "opt"
            n = split($1, names, ",")
            for (i = 1; i <= n; ++i)
                if (names[i] ~ /^--/)
                    print kind " " names[i]
        }'
}

_zelmic()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=${COMP_WORDS[COMP_CWORD-1]}
    local zelmic=${COMP_WORDS[0]}
    zelmic=${zelmic/#\~/$HOME}
    COMPREPLY=()
    command -v "$zelmic" >/dev/null 2>&1 || return 0

    # The subcommand words typed so far, skipping options and their values.
    local -a path=()
    local globals words word kind name i
    globals=$(_zelmic_words "$zelmic")
    words=$globals
    for ((i = 1; i < COMP_CWORD; ++i)); do
        word=${COMP_WORDS[i]}
        if [[ $word == -* ]]; then
            # --opt=value carries its value; --opt value takes the next word,
            # but --serial may go without one: then a subcommand follows it.
            if [[ $word != *=* ]] && grep -qx "val $word" <<<"$globals"$'\n'"$words" &&
                ((i + 1 < COMP_CWORD)); then
                if [[ $word != --serial ]] || ! grep -qx "sub ${COMP_WORDS[i+1]}" <<<"$words"; then
                    ((++i))
                fi
            fi
        elif grep -qx "sub $word" <<<"$words"; then
            path+=("$word")
            words=$(_zelmic_words "$zelmic" "${path[@]}")
        fi
    done

    local -a candidates=()
    # A tty path (COMn on Windows); --serial may also go without one, then
    # the subcommand follows.
    if [[ $prev == --usb || $prev == --serial ]] && [[ $cur != -* ]]; then
        mapfile -t COMPREPLY < <(compgen -f -- "${cur:-/dev/tty}")
        [[ $prev == --usb ]] && return 0
        mapfile -t candidates < <(compgen -W "$(sed -n 's/^sub //p' <<<"$words")" -- "$cur")
        COMPREPLY+=("${candidates[@]}")
        return 0
    fi
    if [[ $cur == -* ]]; then
        while read -r kind name; do
            [[ $kind == opt || $kind == val ]] && candidates+=("$name")
        done <<<"$globals"$'\n'"$words"
    else
        while read -r kind name; do
            [[ $kind == sub ]] && candidates+=("$name")
        done <<<"$words"
        # A subcommand without subcommands of its own takes arguments: file
        # names (zelmic trace FILE) are the ones worth completing.
        if ((${#candidates[@]} == 0 && ${#path[@]} > 0)); then
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            return 0
        fi
    fi
    mapfile -t COMPREPLY < <(compgen -W "${candidates[*]}" -- "$cur" | sort -u)
}

complete -o filenames -F _zelmic zelmic
