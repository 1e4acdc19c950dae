#!/usr/bin/env bash
# wine_start.sh starts a program again only when wine failed to start it,
# and passes on the program's output and status as they are.
#
#   wine_start_test.sh <wine_start.sh>
set -euo pipefail
wrapper=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A stand-in for wine: each run is counted; the first $1 runs fail to start.
cat >"$work/fake_wine" <<'FAKE'
#!/usr/bin/env bash
count=$(( $(cat "$WORK/runs" 2>/dev/null || echo 0) + 1 ))
echo "$count" >"$WORK/runs"
if [ "$count" -le "$1" ]; then
    echo "Application could not be started, or no application associated with the specified file." >&2
    echo "ShellExecuteEx failed: Internal error." >&2
    exit 1
fi
echo "out $count"
echo "err $count" >&2
exit "$2"
FAKE
chmod +x "$work/fake_wine"
export WORK=$work

failures=0
# failed starts, the program's status -> the status, runs, stdout ("-" for
# none) expected
while read -r failed_starts program_status want_status want_runs want_out; do
    [ "$want_out" != "-" ] || want_out=""
    rm -f "$work/runs"
    status=0
    "$wrapper" "$work/fake_wine" "$failed_starts" "$program_status" >"$work/out" 2>"$work/err" || status=$?
    runs=$(cat "$work/runs")
    out=$(cat "$work/out")
    if [ "$status" != "$want_status" ] || [ "$runs" != "$want_runs" ] || [ "$out" != "$want_out" ]; then
        echo "FAIL: $failed_starts failed start(s), program status $program_status:" \
            "status $status runs $runs stdout '$out' (wanted $want_status, $want_runs, '$want_out')" >&2
        failures=$((failures + 1))
    fi
done <<'CASES'
0 0 0 1 out 1
0 3 3 1 out 1
1 0 0 2 out 2
1 4 4 2 out 2
2 0 1 2 -
CASES
# The program's stderr stays on stderr.
rm -f "$work/runs"
"$wrapper" "$work/fake_wine" 0 0 >/dev/null 2>"$work/err"
if [ "$(cat "$work/err")" != "err 1" ]; then
    echo "FAIL: stderr '$(cat "$work/err")', wanted 'err 1'" >&2
    failures=$((failures + 1))
fi
[ "$failures" -eq 0 ]
