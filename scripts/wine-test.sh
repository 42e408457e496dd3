#!/usr/bin/env bash
# Runs a test program cross-built for Windows under Wine (scripts/wine-run.sh), as the
# build's runner of tests: for the listing of a test program's tests when it is built,
# and for each test ctest runs. Now and then Wine ends a program before it starts: in a
# few hundredths of a second, with a failing status and no output at all. Such a run is
# tried again, at most twice; any run that writes something, or succeeds, is the answer.
# Its output is passed on after it ends, each stream to its own.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
for attempt in 1 2 3; do
  "$here/wine-run.sh" "$@" >"$out" 2>"$err" </dev/null
  status=$?
  if [ "$status" = 0 ] || [ -s "$out" ] || [ -s "$err" ]; then break; fi
  [ "$attempt" = 3 ] || echo "wine-test: $1 ended at once with status $status and no output: running it again" >&2
done
cat "$out"
cat "$err" >&2
exit "$status"
