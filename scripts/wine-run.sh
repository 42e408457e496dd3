#!/usr/bin/env bash
# Runs a program cross-built for Windows under Wine: scripts/wine-run.sh PROGRAM.exe [ARGS]
# The DLLs of the mingw-w64 run-time and of Qt for Windows (from scripts/windows-deps.sh's
# cache) are found through WINEPATH; the Wine prefix lives in the cache too, apart from
# the user's own. Start `wineserver -p` first when running many programs in a row.
#
# Wine's menu builder is off: a change of the shell's associations (SHChangeNotify) would
# start it, and it would write desktop entries of the test associations and, under load,
# hold the caller's output open for many seconds after the program ended.
set -euo pipefail
cache=${GTA_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/gta-windows}
export WINEPREFIX=${WINEPREFIX:-$cache/wine}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml,winemenubuilder.exe=}
gcc_lib=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
path="Z:$gcc_lib;Z:/usr/x86_64-w64-mingw32/lib;Z:$cache/qt6/bin;Z:$cache/mingw64/bin"
export WINEPATH="$path${WINEPATH:+;$WINEPATH}"
exec wine "$@"
