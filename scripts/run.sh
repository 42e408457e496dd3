#!/usr/bin/env bash
# Builds and starts a program: scripts/run.sh pictorn|coffrane [FILE]
# With no FILE it opens a sample the project makes itself (build/samples/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
program=${1:-}
case "$program" in
  pictorn) sample=sample.txd ;;
  coffrane) sample=sample.img ;;
  *) echo "usage: scripts/run.sh pictorn|coffrane [FILE]" >&2; exit 2 ;;
esac
shift
"$root/scripts/build.sh"
file=${1:-}
if [ -z "$file" ]; then
  mkdir -p "$build/samples"
  "$build/bin/make-$program-sample" "$build/samples"
  file=$build/samples/$sample
fi
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  cat >&2 <<MSG
There is no display to show the window on.
Run it in a desktop session, or from one over ssh -X. On a virtual display
(xvfb-run) or with QT_QPA_PLATFORM=offscreen the window would open where nobody
sees it and the program would not return; scripts/test.sh runs the window tests
without a display.
MSG
  exit 1
fi
exec "$build/bin/$program" "$file"
