#!/usr/bin/env bash
# Build the library and the zelmic tool, and run the tool's demo against the
# built-in instrument simulator: identify, read the settings, write one, list
# the boxes, show the trace.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" -j"$(nproc)" --target zelmic >/dev/null
exec "$top/build/tool/zelmic" demo "$@"
