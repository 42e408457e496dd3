#!/usr/bin/env bash
# Installs what is missing and builds everything into build/ (or $BUILD_DIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/scripts/deps.sh"
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
if [ ! -f "$build/CMakeCache.txt" ]; then
  # The programs and libraries are optimised; the tests' own sources are not (they
  # compile in half the time).
  cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGTA_TEST_COMPILE_OPTIONS=-O0 "$@" \
    >/dev/null
fi
cmake --build "$build" --parallel "$(nproc)"
