# bash completion for zelmic.
#
# The words come from the zelmic being completed (zelmic --help, zelmic
# FAMILY --help, and for the words no page lists, the baud rates and the
# command names, zelmic --complete-words), so they are always that
# program's own subcommands, options and values. Installed under share/bash-completion/completions, it is loaded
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

    # The subcommand words typed so far, skipping options and their values;
    # whether they follow "help"; and how many arguments follow them.
    local -a path=()
    local globals words word kind name i asked_help=0 arguments=0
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
        elif ((${#path[@]} == 0 && !asked_help)) && [[ $word == help ]]; then
            asked_help=1
        elif grep -qx "sub $word" <<<"$words"; then
            path+=("$word")
            words=$(_zelmic_words "$zelmic" "${path[@]}")
            arguments=0
        else
            ((++arguments))
        fi
    done

    local -a candidates=()
    if [[ $prev == --baud ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$("$zelmic" --complete-words rates 2>/dev/null)" -- "$cur")
        return 0
    fi
    # A tty path (COMn on Windows); --serial may also go without one, then
    # the subcommand follows.
    if [[ $prev == --usb || $prev == --serial ]] && [[ $cur != -* ]]; then
        mapfile -t COMPREPLY < <(compgen -f -- "${cur:-/dev/tty}")
        [[ $prev == --usb ]] && return 0
        mapfile -t candidates < <(compgen -W "$(sed -n 's/^sub //p' <<<"$words")" -- "$cur")
        COMPREPLY+=("${candidates[@]}")
        return 0
    fi
    # help SUBCOMMAND...: only the subcommands' words.
    if ((asked_help)); then
        [[ $cur == -* ]] && return 0
        mapfile -t COMPREPLY < <(compgen -W "$(sed -n 's/^sub //p' <<<"$words")" -- "$cur")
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
        ((${#path[@]} == 0)) && candidates+=(help)
        # A subcommand without subcommands of its own takes arguments: a
        # command code first for the generic calls (then hex bytes, which
        # nothing completes), file names for the others (zelmic trace FILE).
        if ((${#candidates[@]} == 0 && ${#path[@]} > 0)); then
            case ${path[-1]} in
            read | write | read-write | call)
                ((arguments == 0)) &&
                    mapfile -t COMPREPLY < <(compgen -W "$("$zelmic" --complete-words codes 2>/dev/null)" -- "$cur")
                ;;
            *) mapfile -t COMPREPLY < <(compgen -f -- "$cur") ;;
            esac
            return 0
        fi
    fi
    mapfile -t COMPREPLY < <(compgen -W "${candidates[*]}" -- "$cur" | sort -u)
}

complete -o filenames -F _zelmic zelmic
