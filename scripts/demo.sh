#!/usr/bin/env bash
# Build the library and the zelmic tool, and run the tool's demo against the
# built-in instrument simulator: identify, read the settings, write a changed
# NO2 addition, read it back and restore it, list the boxes, show the trace.
#
# Only the demo writes to stdout; each stage, and the build's own progress,
# go to stderr, so `scripts/demo.sh >/dev/null` still shows what it is doing.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
stage() { echo "demo: $*" >&2; }

stage "checking the build's packages (scripts/install-deps.sh)"
"$top/scripts/install-deps.sh" >&2
stage "configuring build/"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
stage "building zelmic (the first build takes a minute or so)"
cmake --build "$top/build" -j"$(nproc)" --target zelmic >&2
stage "running zelmic demo"
exec "$top/build/tools/zelmic/zelmic" demo "$@"
