#!/usr/bin/env bash
# Run a program against two simulators it starts, one that answers and one
# that never does (--no-reply): the program gets both device paths as its
# last two arguments. The simulators are stopped by their process ids when
# the program ends. Exits with the program's status.
#
#   with_simulators.sh SIMULATOR PROGRAM [ARGUMENTS...]
set -euo pipefail
simulator=$1
shift

fifos=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$fifos"' EXIT
devices=()
for flags in "" --no-reply; do
    mkfifo "$fifos/out"
    # shellcheck disable=SC2086 # the flags are one word or none
    "$simulator" $flags >"$fifos/out" &
    pids+=($!)
    exec {out}<"$fifos/out"
    rm "$fifos/out"
    # The first line is the pseudo-terminal's path, printed once it is served.
    if ! read -r -t 30 device <&"$out"; then
        echo "with_simulators.sh: $simulator $flags printed no device path" >&2
        exit 1
    fi
    devices+=("$device")
done
"$@" "${devices[@]}"
