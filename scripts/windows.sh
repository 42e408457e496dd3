#!/usr/bin/env bash
# The Windows programs: builds Qt for Windows once (scripts/windows-deps.sh, into the cache
# outside the repository), cross-builds both programs, both tools and every test
# (window tests too) into build-windows-programs/, runs every test program under Wine
# (offscreen), and makes a portable zip of each program in build-windows-programs/dist/:
#
#   Pictorn.zip    Pictorn/pictorn.exe, pictorn-cli.exe, ReadMe.txt, the DLLs
#   Coffrane.zip   Coffrane/coffrane.exe, coffrane-cli.exe, ReadMe.txt, the DLLs
#
# Each zip holds the Qt and mingw-w64 run-time DLLs beside the programs, the Windows
# platform plugin (platforms/qwindows.dll) and the Windows style; the programs read their
# pictures themselves (BMP) or through what Qt has built in (PNG), so no image format
# plugin is shipped. Every DLL that a shipped file imports must be shipped or be one of
# Windows' own: otherwise the script fails.
#
# One commit gives the same zips, byte for byte: the programs and DLLs carry no link
# time (cmake/mingw-w64.cmake), and the zips list their files in one order with the
# commit's time (scripts/zip-folder.sh; SOURCE_DATE_EPOCH overrides it).
#
# Under Wine the offscreen platform finds no fonts of its own: the tests get the fonts of
# Debian's fonts-dejavu-core through QT_QPA_FONTDIR.
#
#   BUILD_DIR            the Linux build folder (default build/); the Windows programs are
#                        built into $BUILD_DIR-windows-programs
#   GTA_WINDOWS_CACHE    the cache of scripts/windows-deps.sh
#   GTA_WINDOWS_NO_TESTS=1  builds and packs without running the tests
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}-windows-programs
cache=${GTA_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/gta-windows}
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
fonts=/usr/share/fonts/truetype/dejavu

log() { echo "windows: $*" >&2; }
die() { log "$*"; exit 1; }

"$root/scripts/windows-deps.sh"
[ -d "$fonts" ] || die "no fonts in $fonts (scripts/deps.sh installs fonts-dejavu-core)"

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
    -DGTA_WINDOWS_CACHE="$cache" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGTA_BUILD_BENCH=OFF \
    -DGTA_TEST_COMPILE_OPTIONS=-O0 >/dev/null
fi
cmake --build "$build" --parallel "$jobs"

if [ "${GTA_WINDOWS_NO_TESTS:-0}" != 1 ]; then
  # One Wine server and Wine's services for all tests, never killed (see scripts/test.sh).
  export WINEPREFIX=${WINEPREFIX:-$cache/wine}
  wineserver -p30 2>/dev/null || true
  "$root/scripts/wine-run.sh" cmd /c exit >/dev/null 2>&1 || true
  log "running the Windows programs' tests under Wine"
  QT_QPA_PLATFORM=offscreen QT_QPA_FONTDIR="Z:$fonts" \
    ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --timeout 600 --repeat until-pass:2  # see scripts/test.sh
fi

# --- the portable zips ---------------------------------------------------------------

objdump=x86_64-w64-mingw32-objdump
gcc_lib=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
# Where the shipped DLLs come from: Qt for Windows, the compiler's run-time, the
# mingw-w64 threads.
dll_dirs=("$cache/qt6/bin" "$gcc_lib" /usr/x86_64-w64-mingw32/lib)
# Windows' own DLLs, which a program finds in the system folder (lower case).
system_dlls="advapi32.dll authz.dll bcrypt.dll comctl32.dll comdlg32.dll crypt32.dll d2d1.dll d3d11.dll d3d12.dll
  d3d9.dll dwmapi.dll dwrite.dll dxgi.dll gdi32.dll imm32.dll iphlpapi.dll kernel32.dll mpr.dll msvcrt.dll
  netapi32.dll ntdll.dll ole32.dll oleaut32.dll opengl32.dll rpcrt4.dll secur32.dll setupapi.dll shcore.dll
  shell32.dll shlwapi.dll user32.dll userenv.dll uxtheme.dll version.dll winmm.dll winspool.drv ws2_32.dll
  wtsapi32.dll"
system_dlls=" $(echo $system_dlls) "  # (one space between and around the names)

imports() { "$objdump" -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p'; }

find_dll() {
  local d
  for d in "${dll_dirs[@]}"; do
    if [ -f "$d/$1" ]; then
      echo "$d/$1"
      return
    fi
  done
  return 0
}

# Copies the DLLs that FILE imports (and theirs) into the folder DEST; fails on one that
# is neither found nor Windows' own.
ship_imports() {
  local file=$1 dest=$2 name lower found
  while read -r name; do
    lower=${name,,}
    [ -f "$dest/$name" ] && continue
    found=$(find_dll "$name")
    if [ -n "$found" ]; then
      cp "$found" "$dest/$name"
      ship_imports "$dest/$name" "$dest"
    elif [[ $lower != api-ms-win-* && $system_dlls != *" $lower "* ]]; then
      die "$(basename "$file") imports $name, which is neither shipped nor one of Windows' own DLLs"
    fi
  done < <(imports "$file")
}

# pack PRODUCT PROGRAM TOOL
pack() {
  local product=$1 program=$2 tool=$3
  local stage=$build/dist/stage/$product
  rm -rf "$stage"
  mkdir -p "$stage/platforms" "$stage/styles"
  cp "$build/app/$program/$program.exe" "$build/bin/$tool.exe" "$stage/"
  # The Help command opens the ReadMe.txt beside the program; Windows users read CRLF.
  sed 's/\r*$/\r/' "$root/resources/$program/ReadMe.txt" >"$stage/ReadMe.txt"
  cp "$cache/qt6/plugins/platforms/qwindows.dll" "$stage/platforms/"
  cp "$cache/qt6/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/"
  local file
  for file in "$stage"/*.exe "$stage"/platforms/*.dll "$stage"/styles/*.dll; do
    ship_imports "$file" "$stage"
  done
  x86_64-w64-mingw32-strip --strip-unneeded "$stage"/*.exe "$stage"/*.dll "$stage"/*/*.dll
  "$root/scripts/zip-folder.sh" "$build/dist/$product.zip" "$stage"
  log "$build/dist/$product.zip: $(cd "$stage" && find . -type f | sort | sed 's|^\./||' | paste -sd ' ')"
}

# Every entry of both zips gets the time of the commit built.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null) || die "set SOURCE_DATE_EPOCH: no commit to take the zips' time from"
fi
export SOURCE_DATE_EPOCH
rm -rf "$build/dist"
pack Pictorn pictorn pictorn-cli
pack Coffrane coffrane coffrane-cli
rm -rf "$build/dist/stage"
log "done: $build/dist"
