#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the unit and window tests
# (headless), the fuzz seed corpora, and, when clang is present, a short run of each
# fuzz target under AddressSanitizer and UBSan.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 600

if command -v clang++ >/dev/null && [ "${GTA_SKIP_FUZZ:-0}" != 1 ]; then
  fuzz_build=$build-fuzz
  if [ ! -f "$fuzz_build/CMakeCache.txt" ]; then
    generator=()
    command -v ninja >/dev/null && generator=(-G Ninja)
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
