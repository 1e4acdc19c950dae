#!/usr/bin/env bash
# Run a program against a simulator it starts: the program gets the
# simulator's device path as its last argument, and the simulator is stopped
# by its process id when the program ends. Exits with the program's status.
#
#   with_simulator.sh SIMULATOR PROGRAM [ARGUMENTS...]
set -euo pipefail
simulator=$1
shift

coproc sim { exec "$simulator"; }
sim_pid=$sim_PID
trap 'kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true' EXIT
# The first line is the pseudo-terminal's path, printed once it is served.
if ! read -r -t 30 device <&"${sim[0]}"; then
    echo "with_simulator.sh: $simulator printed no device path" >&2
    exit 1
fi
"$@" "$device"
