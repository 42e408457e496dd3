#!/usr/bin/env bash
# Builds the Debian package of both programs and their tools into build-deb/package/
# (or $BUILD_DIR/package/): installs what is missing, configures a release build without
# tests or benchmarks, with Debian's hardening flags (dpkg-buildflags), builds it and
# packs it with CPack, whose dependencies come from dpkg-shlibdeps. Install the result
# with: sudo apt install ./build-deb/package/pictorn-coffrane_<version>_<arch>.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-deb}
"$root/scripts/deps.sh"
# Every hardening flag Debian has, "bindnow" too.
export DEB_BUILD_MAINT_OPTIONS=${DEB_BUILD_MAINT_OPTIONS:-hardening=+all}
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
if [ ! -f "$build/CMakeCache.txt" ]; then
  CFLAGS="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
    CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
    LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
    cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DGTA_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$build" --parallel "$(nproc)"
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/package/*.deb
