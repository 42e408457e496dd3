#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the unit and window tests
# (headless) and the fuzz seed corpora, and the check of the installation and the Debian
# package (scripts/install-check.sh); then the same tests again built with
# AddressSanitizer and UBSan (build-sanitize/, GTA_SKIP_SANITIZE=1 leaves it out); a
# check that the tree configures without the Qt programs; the parts without Qt
# cross-built for Windows (build-windows/) and their tests run under Wine, their tools
# compared with the Linux tools byte for byte (scripts/windows-parity.sh), and the window
# programs for Windows with their tests and zips when Qt for Windows is in the cache
# (scripts/windows.sh; GTA_WINDOWS_PROGRAMS=1 asks for it, =0 leaves it out;
# GTA_SKIP_WINDOWS=1 leaves all of Windows out); and, when clang is present, a short run of each
# fuzz target under AddressSanitizer and UBSan.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 600
# The installation, the desktop's files, the manual pages and the Debian package.
BUILD_DIR=$build "$root/scripts/install-check.sh"

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)

if [ "${GTA_SKIP_SANITIZE:-0}" != 1 ]; then
  # Every test program and the code it tests, sanitized; no benchmarks. The code is
  # optimised lightly and carries line tables only, which keeps the build short and
  # the reports precise. The tests' own sources are compiled without instrumentation or
  # optimisation (the code they call is instrumented, and leaks are found everywhere).
  # The font library's own leak is suppressed (scripts/lsan.supp, set for each test by
  # CMake).
  sanitize_build=$build-sanitize
  if [ ! -f "$sanitize_build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$sanitize_build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" \
      -DGTA_SANITIZE=ON -DGTA_BUILD_BENCH=OFF "-DGTA_TEST_COMPILE_OPTIONS=-fno-sanitize=all;-O0" >/dev/null
  fi
  cmake --build "$sanitize_build" --parallel "$(nproc)"
  echo "running the tests under AddressSanitizer and UBSan"
  ctest --test-dir "$sanitize_build" --output-on-failure --parallel "$(nproc)" --timeout 600
fi

# Without the Qt programs the tree configures, with every test that needs no window.
noui_build=$build-noui
cmake -S "$root" -B "$noui_build" "${generator[@]}" -DGTA_BUILD_UI=OFF -DGTA_BUILD_BENCH=OFF >/dev/null

if [ "${GTA_SKIP_WINDOWS:-0}" != 1 ]; then
  # The libraries, the command-line tools, every test that needs no window and the fuzz
  # corpora, built with mingw-w64 for 64-bit Windows and run under Wine. The libraries
  # for Windows come from Debian's sources, built once into a cache outside the tree
  # (scripts/windows-deps.sh; Qt for Windows is not needed here). One Wine server and
  # Wine's services are started before the tests, so that each test does not pay for
  # them (and services started by a test cannot hold ctest's output open). The server
  # is never killed: other runs (other build folders, scripts/windows.sh) may share the
  # cache's Wine prefix and so this server, and their programs would die with it; it
  # ends by itself a while after its last program.
  GTA_WINDOWS_SKIP_QT=1 "$root/scripts/windows-deps.sh"
  windows_build=$build-windows
  if [ ! -f "$windows_build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$windows_build" "${generator[@]}" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGTA_BUILD_UI=OFF -DGTA_BUILD_BENCH=OFF -DGTA_TEST_COMPILE_OPTIONS=-O0 >/dev/null
  fi
  cmake --build "$windows_build" --parallel "$(nproc)"
  cache=${GTA_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/gta-windows}
  export WINEPREFIX=${WINEPREFIX:-$cache/wine}
  wineserver -p30 2>/dev/null || true  # (one that runs already serves as well)
  "$root/scripts/wine-run.sh" cmd /c exit >/dev/null 2>&1 || true
  echo "running the Windows build's tests under Wine"
  # A test that fails runs once more (its first output stays in the log): now and then
  # Wine ends a test program before it starts (in a few hundredths of a second, with no
  # output, about once in fifteen full runs). A fault of the code fails both times.
  ctest --test-dir "$windows_build" --output-on-failure --parallel "$(nproc)" --timeout 600 --repeat until-pass:2
  # The Windows tools must write and print the Linux tools' bytes, command by command.
  echo "comparing the Windows tools with the Linux tools"
  "$root/scripts/windows-parity.sh" "$build/bin" "$windows_build/bin"

  # The window programs, their window tests and the portable zips (scripts/windows.sh),
  # when Qt for Windows is in the cache or when asked (GTA_WINDOWS_PROGRAMS=1, which
  # builds Qt for Windows first: about an hour of CPU time); with the cache, a minute or
  # two more.
  if [ "${GTA_WINDOWS_PROGRAMS:-}" = 1 ] || { [ "${GTA_WINDOWS_PROGRAMS:-}" != 0 ] && [ -f "$cache/stamps/qtbase" ]; }; then
    "$root/scripts/windows.sh"
  fi
fi

if command -v clang++ >/dev/null && [ "${GTA_SKIP_FUZZ:-0}" != 1 ]; then
  fuzz_build=$build-fuzz
  if [ ! -f "$fuzz_build/CMakeCache.txt" ]; then
    CC=clang CXX=clang++ cmake -S "$root" -B "$fuzz_build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DGTA_FUZZ=ON -DGTA_BUILD_UI=OFF -DBUILD_TESTING=OFF >/dev/null
  fi
  cmake --build "$fuzz_build" --parallel "$(nproc)"
  shopt -s nullglob
  for target in "$fuzz_build"/bin/fuzz_*; do
    name=$(basename "$target")
    corpus="$root/fuzz/corpus/${name#fuzz_}"
    work=$(mktemp -d)
    echo "fuzzing $name for ${GTA_FUZZ_SECONDS:-20}s"
    "$target" -max_total_time="${GTA_FUZZ_SECONDS:-20}" -rss_limit_mb=2048 -print_final_stats=0 \
      "$work" ${corpus:+"$corpus"} 2>&1 | tail -n 3
    rm -rf "$work"
  done
fi
echo "All tests passed."
