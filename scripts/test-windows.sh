#!/usr/bin/env bash
# Cross-build the 32-bit Windows DLLs and run their tests under wine.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh" --windows
exec "$top/tests/windows/run.sh" "$@"
