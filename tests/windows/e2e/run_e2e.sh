#!/usr/bin/env bash
# One end-to-end run: zelmic-sim (a Linux program) serves the instrument on a
# pseudo-terminal, wine maps a COM port to that terminal, and a Windows
# program talks to it through zelmicspi.dll and the real transports.
#
#   run_e2e.sh <zelmic-sim> <COM port> <sim flags...> -- <program> <args...>
#
# Wine takes COMn from the link dosdevices/comn in its prefix; the link is
# made for this run and removed after it. Only the simulator this script
# started is stopped, by its process id.
set -euo pipefail

sim=$1
port=$2
shift 2
sim_flags=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    sim_flags+=("$1")
    shift
done
shift # --

prefix=${WINEPREFIX:-$HOME/.wine}
link="$prefix/dosdevices/$(echo "$port" | tr '[:upper:]' '[:lower:]')"

coproc SIM { exec "$sim" "${sim_flags[@]}"; }
sim_pid=$SIM_PID
cleanup() {
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
    rm -f "$link"
}
trap cleanup EXIT

# The simulator's first line is its terminal's path; reading it waits until
# the terminal is ready.
if ! read -r -t 20 pty <&"${SIM[0]}"; then
    echo "run_e2e.sh: zelmic-sim did not report its terminal" >&2
    exit 1
fi
mkdir -p "$(dirname "$link")"
ln -sfn "$pty" "$link"

"$@"
