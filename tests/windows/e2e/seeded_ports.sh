#!/usr/bin/env bash
# zelmic.exe finds the COM ports in the registry's SERIALCOMM map. This run
# puts one there, as the serial driver would for a port plugged in, runs
# the program and takes the entry out again.
#
#   seeded_ports.sh <COM port> <emulator...> -- <program> <args...>
#
# The emulator (wine, through wine_start.sh) runs reg.exe as it runs the
# program. Each run seeds a name of its own, so that runs may go in parallel.
set -euo pipefail

port=$1
shift
emulator=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    emulator+=("$1")
    shift
done
shift # --

key='HKLM\HARDWARE\DEVICEMAP\SERIALCOMM'
name="\\Device\\ZelmicSeeded$port"
"${emulator[@]}" reg add "$key" /v "$name" /t REG_SZ /d "$port" /f >/dev/null
trap '"${emulator[@]}" reg delete "$key" /v "$name" /f >/dev/null 2>&1 || true' EXIT
"${emulator[@]}" "$@"
