#!/usr/bin/env bash
# Installs the Debian packages the project builds and tests with. Safe to run again:
# it asks apt-get only for what is missing.
set -euo pipefail

packages=(
  cmake g++ make ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libjpeg62-turbo-dev libpng-dev libsquish-dev libimagequant-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth
  # scripts/install-check.sh and scripts/deb.sh: the desktop's validators and databases,
  # the manual pages, the Debian package and its check (dpkg-shlibdeps is in dpkg-dev).
  desktop-file-utils appstream libxml2-utils shared-mime-info libglib2.0-bin man-db lintian
  # The Windows cross-build of the parts without Qt and Wine to run its tests
  # (scripts/test.sh); dpkg-dev lets scripts/windows-deps.sh unpack Debian's sources.
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev binutils-mingw-w64-x86-64
  wine wine64 dpkg-dev
  # scripts/windows.sh: the fonts of the window tests under Wine, and the zips.
  fonts-dejavu-core zip
)
# clang brings libFuzzer and the sanitizers for the fuzz targets; optional.
optional=(clang)

missing=()
for p in "${packages[@]}" "${optional[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null
$sudo apt-get install -y -qq --no-install-recommends "${optional[@]}" >/dev/null 2>&1 || \
  echo "clang is not available: fuzz targets will be built as plain replay tests" >&2
