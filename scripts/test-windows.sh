#!/usr/bin/env bash
# Cross-build the Windows DLLs and run their tests under wine: the 32-bit
# build, then the 64-bit one (--x86 or --x64: only that one).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh" --windows
case "${1:-}" in
--x86) exec "$top/tests/windows/run.sh" ;;
--x64) exec "$top/tests/windows/run.sh" --x64 ;;
"") "$top/tests/windows/run.sh" && exec "$top/tests/windows/run.sh" --x64 ;;
*) echo "usage: scripts/test-windows.sh [--x86 | --x64]" >&2; exit 2 ;;
esac
