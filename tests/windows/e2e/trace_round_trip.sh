#!/usr/bin/env bash
# zelmic.exe --log leaves the library's trace file in the temporary
# directory; zelmic.exe trace, given no file, reads it back from there.
#
#   trace_round_trip.sh <zelmic.exe> <COM port> <emulator command...>
set -euo pipefail
tool=$1
port=$2
shift 2
"$@" "$tool" --usb "$port" --log identify
exec "$@" "$tool" trace
