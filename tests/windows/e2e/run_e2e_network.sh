#!/usr/bin/env bash
# One end-to-end run over the network: zelmic-sim (a Linux program) serves
# the instrument on a free loopback port itself (--listen), or on a
# pseudo-terminal that Debian's ser2net serves on one, raw or with the Telnet
# COM port option; a Windows program under wine reaches it through winsock
# with the device name socket://127.0.0.1:PORT or rfc2217://127.0.0.1:PORT,
# which replaces @DEVICE@ among its arguments.
#
#   run_e2e_network.sh <zelmic-sim> [ser2net-]socket|rfc2217 <sim flags...> -- <program> <args...>
#
# Through ser2net without ser2net installed, the run is skipped (status 77).
# Only the processes this script started are stopped, by their ids.
set -euo pipefail

sim=$1
scheme=$2
shift 2
sim_flags=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    sim_flags+=("$1")
    shift
done
shift # --

work=$(mktemp -d /tmp/zelmic-win-net-XXXXXX)
sim_pid=
server_pid=
cleanup() {
    for pid in $server_pid $sim_pid; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

substitute_and_run() {
    local args=() arg
    for arg in "$@"; do
        args+=("${arg//@DEVICE@/$device}")
    done
    "${args[@]}"
}

if [ "${scheme#ser2net-}" = "$scheme" ]; then
    listen=(--listen 0)
    [ "$scheme" = rfc2217 ] && listen+=(--rfc2217)
    coproc SIM { exec "$sim" "${sim_flags[@]}" "${listen[@]}"; }
    sim_pid=$SIM_PID
    # The first line is the name to open, printed once the port listens.
    if ! read -r -t 20 device <&"${SIM[0]}"; then
        echo "run_e2e_network.sh: zelmic-sim did not report its address" >&2
        exit 1
    fi
    substitute_and_run "$@"
    exit
fi
scheme=${scheme#ser2net-}

ser2net=/usr/sbin/ser2net
if [ ! -x "$ser2net" ]; then
    echo "run_e2e_network.sh: ser2net is not installed (apt-get install ser2net): skipped" >&2
    exit 77
fi

coproc SIM { exec "$sim" "${sim_flags[@]}"; }
sim_pid=$SIM_PID
if ! read -r -t 20 pty <&"${SIM[0]}"; then
    echo "run_e2e_network.sh: zelmic-sim did not report its terminal" >&2
    exit 1
fi

port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
accepter="tcp,127.0.0.1,$port"
[ "$scheme" = rfc2217 ] && accepter="telnet(rfc2217),$accepter"
cat >"$work/ser2net.yaml" <<YAML
connection: &line
  accepter: $accepter
  connector: serialdev,$pty,115200n81,local
  options:
    chardelay: false
YAML
coproc SERVER { exec "$ser2net" -n -d -c "$work/ser2net.yaml" 2>&1; }
server_pid=$SERVER_PID

# Listening, by the system's table of sockets (a probe connection would
# make ser2net open the terminal and close it again); between looks, a wait
# for ser2net's output, which ends when it exits.
hex_port=$(printf '%04X' "$port")
deadline=$((SECONDS + 10))
until awk -v port=":$hex_port" 'NR > 1 && substr($2, length($2) - 4) == port && $4 == "0A" { found = 1 } END { exit !found }' /proc/net/tcp; do
    if ! kill -0 "$server_pid" 2>/dev/null || [ $SECONDS -ge $deadline ]; then
        echo "run_e2e_network.sh: ser2net did not listen on $port" >&2
        exit 1
    fi
    read -r -t 0.02 -u "${SERVER[0]}" _ || true
done

device="$scheme://127.0.0.1:$port"
substitute_and_run "$@"
