#!/usr/bin/env bash
# Run a command and pass only when it succeeds and its output (stdout and
# stderr) holds every pattern given.
#
#   expect_output.sh <pattern>... -- <command> <args...>
set -uo pipefail

patterns=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    patterns+=("$1")
    shift
done
shift # --

output=$("$@" 2>&1)
status=$?
printf '%s\n' "$output"
if [ $status -ne 0 ]; then
    echo "expect_output.sh: the command failed with status $status" >&2
    exit 1
fi
for pattern in "${patterns[@]}"; do
    if ! grep -Eq -- "$pattern" <<<"$output"; then
        echo "expect_output.sh: no line matches: $pattern" >&2
        exit 1
    fi
done
