#!/usr/bin/env bash
# Make the Python package's wheel, build-python/packages/zelmicspi-<version>-py3-none-any.whl,
# offline, with Debian's interpreter and its python3-build and python3-wheel.
# The wheel is pure Python: `pip install --no-index` of it works in a venv of
# any interpreter (python/tests/test_install.py checks Debian's and the
# python3 on PATH).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=$top/build-python
"$top/scripts/install-deps.sh"
rm -rf "$out"
mkdir -p "$out"
# The build writes build/ and egg-info beside its sources: a copy keeps them
# out of the tree.
tar -C "$top/python" --exclude=build --exclude='*.egg-info' --exclude=__pycache__ -chf - . |
    tar -C "$out" --one-top-level=source -xf -
/usr/bin/python3 -m build --no-isolation --wheel --outdir "$out/packages" "$out/source" >"$out/build.log" ||
    { cat "$out/build.log" >&2; exit 1; }
ls "$out"/packages/*.whl
