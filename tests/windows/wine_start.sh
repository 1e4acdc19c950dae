#!/usr/bin/env bash
# The Windows test programs' emulator: runs the command (wine and its
# arguments) as it is, with one exception. On a loaded machine wine has been
# seen, rarely, to fail to start a program at all: its start.exe reports that
# ShellExecuteEx failed, and none of the program has run. Only then is the
# start tried once more. The program's output is passed on when it ends,
# stdout to stdout and stderr to stderr, with its exit status.
set -u
out=$(mktemp) && err=$(mktemp) || exit 125
trap 'rm -f "$out" "$err"' EXIT
for attempt in 1 2; do
    "$@" >"$out" 2>"$err"
    status=$?
    if [ "$status" -ne 0 ] && [ "$attempt" -eq 1 ] && grep -qs "ShellExecuteEx" "$out" "$err"; then
        echo "wine_start.sh: wine could not start the program; starting it again" >&2
        continue
    fi
    cat "$out"
    cat "$err" >&2
    exit "$status"
done
