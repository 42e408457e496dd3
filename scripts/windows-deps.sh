#!/usr/bin/env bash
# The libraries of the Windows cross-build. scripts/test.sh runs it for the small
# libraries (GTA_WINDOWS_SKIP_QT=1), which takes seconds once they are in the cache;
# Qt for Windows is for a developer building the window programs.
#
# Installs Debian's mingw-w64 cross toolchain and Wine, then cross-builds the libraries
# the programs need for 64-bit Windows from Debian's own source packages, into a cache
# folder outside the repository:
#
#   googletest      GoogleTest and GoogleMock (static)
#   libjpeg-turbo   the libjpeg 6b interface (static, without SIMD)
#   zlib, libpng    PNG pictures (static)
#   libsquish       DXT blocks (static)
#   libimagequant   palettes (static)
#   qtbase          Qt 6 for Windows (shared; Debian's own Qt is the host Qt)
#
# Safe to run again: a library whose stamp is in the cache is skipped, and an interrupted
# build resumes where it stopped. The repository's build folders are never touched.
#
#   scripts/windows-deps.sh              everything
#   scripts/windows-deps.sh NAME...      only the named libraries
#
#   GTA_WINDOWS_CACHE   the cache folder (default ${XDG_CACHE_HOME:-~/.cache}/gta-windows)
#   GTA_WINDOWS_JOBS    parallel jobs (default: the number of cores, at most 8)
#   GTA_WINDOWS_SKIP_QT=1   leaves qtbase out of a run with no names
#
# Then configure the project with -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
toolchain=$root/cmake/mingw-w64.cmake
cache=${GTA_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/gta-windows}
jobs=${GTA_WINDOWS_JOBS:-$(nproc)}
[ "$jobs" -le 8 ] || jobs=8
all=(googletest libjpeg-turbo zlib libpng libsquish libimagequant qtbase)

log() { echo "windows-deps: $*" >&2; }
die() { log "$*"; exit 1; }

# The builds share the machine: low priority, bounded parallelism.
quiet() { nice -n 15 "$@"; }

cache=$(realpath -m "$cache")
case "$cache/" in
  "$(realpath "$root")/"*) die "the cache ($cache) must be outside the repository" ;;
esac
mkdir -p "$cache"
prefix=$cache/mingw64   # the small libraries
qtprefix=$cache/qt6     # Qt for Windows
src=$cache/src          # Debian's source packages, unpacked
work=$cache/work        # build folders (removed after each install)
stamps=$cache/stamps
mkdir -p "$prefix" "$src" "$work" "$stamps"
# One run at a time per cache.
exec 9>"$cache/.lock"
flock -n 9 || die "another run is using $cache"

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

# --- the toolchain, Wine and the host tools -------------------------------------------

packages=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
  binutils-mingw-w64-x86-64 wine wine64
  cmake ninja-build pkg-config perl python3 dpkg-dev zip fonts-dejavu-core
)
# Qt for Windows takes its tools from Debian's Qt of the same version.
qt_packages=(qt6-base-dev qt6-base-dev-tools qt6-base-private-dev libgl-dev)
install_packages() {
  local missing=() p
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return
  log "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# apt-get source needs deb-src entries: add them beside the machine's deb entries when
# there are none, from the same mirrors and suites.
srclist=/etc/apt/sources.list.d/gta-windows-src.sources
ensure_deb_src() {
  if apt-cache showsrc googletest 2>/dev/null | grep -q '^Package:'; then
    return
  fi
  log "adding deb-src entries ($srclist)"
  local tmp
  tmp=$(mktemp)
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && grep -q '^Types:.*\bdeb\b' "$f" || continue
    sed 's/^Types:.*/Types: deb-src/' "$f" >>"$tmp"
    echo >>"$tmp"
  done
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list >"$tmp.list"
  fi
  if [ -s "$tmp.list" ]; then
    $sudo install -m 0644 "$tmp.list" "${srclist%.sources}.list"
  fi
  rm -f "$tmp.list"
  [ -s "$tmp" ] || [ -f "${srclist%.sources}.list" ] || die "found no deb entries to derive deb-src entries from"
  [ -s "$tmp" ] && $sudo install -m 0644 "$tmp" "$srclist"
  rm -f "$tmp"
  $sudo apt-get update -qq
}

# Unpacks Debian's source package NAME into $src/NAME once; sets src_version and
# src_tree (run in this shell, so that a failure ends the script).
fetch_source() {
  local name=$1 dir=$src/$1 version
  version=$(apt-cache showsrc "$name" | sed -n 's/^Version: //p' | head -n1)
  [ -n "$version" ] || die "no source package $name"
  if [ ! -f "$dir/.unpacked-$version" ]; then
    log "fetching the source of $name $version"
    rm -rf "$dir"
    mkdir -p "$dir"
    # Downloads as root cannot be sandboxed by apt; the files stay in the cache.
    (cd "$dir" && apt-get source -qq "$name=$version" >/dev/null 2>"$dir/apt-source.log") ||
      die "apt-get source $name failed (see $dir/apt-source.log)"
    touch "$dir/.unpacked-$version"
  fi
  src_version=$version
  src_tree=$(find "$dir" -mindepth 1 -maxdepth 1 -type d | head -n1)
  [ -n "$src_tree" ] || die "the source of $name did not unpack"
}

# Runs a CMake project: configure (once), build, install, with the cross toolchain.
cmake_build() {
  local name=$1 source=$2 install=$3; shift 3
  local build=$work/$name
  if [ ! -f "$build/CMakeCache.txt" ]; then
    quiet cmake -S "$source" -B "$build" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DGTA_WINDOWS_CACHE="$cache" \
      -DCMAKE_CROSSCOMPILING_EMULATOR= \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$install" "$@" \
      >"$build.configure.log" 2>&1 || die "configuring $name failed (see $build.configure.log)"
  fi
  quiet cmake --build "$build" --parallel "$jobs" >"$build.build.log" 2>&1 ||
    die "building $name failed (see $build.build.log); run again to resume"
  quiet cmake --install "$build" >"$build.install.log" 2>&1 ||
    die "installing $name failed (see $build.install.log)"
}

build_googletest() {
  cmake_build googletest "$1" "$prefix" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON -DBUILD_SHARED_LIBS=OFF
}

build_libjpeg_turbo() {
  # The project uses only the libjpeg 6b interface; SIMD needs nasm and changes no result.
  cmake_build libjpeg-turbo "$1" "$prefix" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
    -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF -DWITH_JPEG8=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=OFF
}

build_zlib() {
  # Only the static library is built and kept, under the name the linker and FindZLIB
  # look for first: Debian's source of zlib leaves out the resource script of the DLL,
  # so its CMake file's shared library (which it always builds) cannot be made.
  local source=$1 build=$work/zlib
  if [ ! -f "$build/CMakeCache.txt" ]; then
    quiet cmake -S "$source" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DGTA_WINDOWS_CACHE="$cache" \
      -DCMAKE_CROSSCOMPILING_EMULATOR= -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
      >"$build.configure.log" 2>&1 || die "configuring zlib failed (see $build.configure.log)"
  fi
  quiet cmake --build "$build" --parallel "$jobs" --target zlibstatic >"$build.build.log" 2>&1 ||
    die "building zlib failed (see $build.build.log); run again to resume"
  mkdir -p "$prefix/include" "$prefix/lib"
  cp "$source/zlib.h" "$build/zconf.h" "$prefix/include/"
  cp "$build/libzlibstatic.a" "$prefix/lib/libz.a"
}

build_libpng() {
  # After zlib (the order of $all), which it finds in the cache.
  cmake_build libpng "$1" "$prefix" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DPNG_HARDWARE_OPTIMIZATIONS=OFF -DZLIB_ROOT="$prefix" -DZLIB_LIBRARY="$prefix/lib/libz.a" \
    -DZLIB_INCLUDE_DIR="$prefix/include"
}

build_libsquish() {
  # With SSE2 as Debian builds it for Linux, so that DXT blocks come out with the same
  # bytes (its CMake file turns SSE2 off for Windows), and without OpenMP, which only
  # spreads whole images over threads, so that the programs carry no libgomp.
  cmake_build libsquish "$1" "$prefix" -DBUILD_SHARED_LIBS=OFF -DBUILD_SQUISH_WITH_OPENMP=OFF \
    -DBUILD_SQUISH_WITH_SSE2=OFF -DBUILD_SQUISH_EXTRA=OFF -DCMAKE_CXX_FLAGS="-DSQUISH_USE_SSE=2 -msse2"
}

build_libimagequant() {
  # Version 2 is plain C with a hand-written configure script that does not cross-build;
  # its sources are compiled directly into a static library with the flags that script
  # gives Debian's x86-64 build (SSE on), but without OpenMP: no libgomp to carry, and
  # palettes that do not depend on the number of cores.
  local source=$1 build=$work/libimagequant
  local cc=x86_64-w64-mingw32-gcc-posix ar=x86_64-w64-mingw32-ar
  rm -rf "$build"
  mkdir -p "$build"
  local files=() f
  for f in libimagequant blur kmeans mediancut mempool nearest pam; do
    [ -f "$source/$f.c" ] && files+=("$f")
  done
  [ ${#files[@]} -gt 0 ] || die "libimagequant: no sources found in $source"
  for f in "${files[@]}"; do
    echo "$cc -std=c99 -O3 -DNDEBUG -DUSE_SSE=1 -msse -mfpmath=sse -fno-math-errno -funroll-loops -fomit-frame-pointer -Wno-attributes -c $source/$f.c -o $build/$f.o"
  done >"$build/commands"
  xargs -P "$jobs" -I{} sh -c 'nice -n 15 {}' <"$build/commands" >"$work/libimagequant.build.log" 2>&1 ||
    die "building libimagequant failed (see $work/libimagequant.build.log)"
  mkdir -p "$prefix/lib" "$prefix/include"
  rm -f "$prefix/lib/libimagequant.a"
  (cd "$build" && $ar rcs "$prefix/lib/libimagequant.a" ./*.o)
  install -m 0644 "$source/libimagequant.h" "$prefix/include/"
}

build_qtbase() {
  local host
  host=$(dpkg-query -W -f='${Version}' qt6-base-dev)
  [ "$host" = "$src_version" ] ||
    die "qtbase: the host Qt ($host) must be the version of the source ($src_version)"
  # Debian's Qt of the same version runs the host tools (moc, rcc, uic...). The Debian
  # tarball has no wintab.h, hence no tablet events; the Windows platform plugin needs
  # OpenGL. Modules the programs do not use are left out.
  cmake_build qtbase "$1" "$qtprefix" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
    -DFEATURE_tabletevent=OFF -DFEATURE_opengl=ON \
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_jpeg=OFF -DFEATURE_system_png=OFF \
    -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF
}

source_name() {
  case $1 in
    qtbase) echo qt6-base ;;
    libpng) echo libpng1.6 ;;
    *) echo "$1" ;;
  esac
}

# Builds one library unless its stamp says it is there; the stamp records the source
# version and what the build took.
build_one() {
  local name=$1 package
  package=$(source_name "$name")
  if [ -f "$stamps/$name" ]; then
    log "$name: in the cache ($(head -n1 "$stamps/$name"))"
    return
  fi
  fetch_source "$package"
  local version=$src_version tree=$src_tree
  log "$name: building $package $version with $jobs jobs (logs in $work)"
  local start cpu_before cpu_after
  start=$(date +%s)
  cpu_seconds; cpu_before=$cpu
  "build_${name//-/_}" "$tree"
  cpu_seconds; cpu_after=$cpu
  local seconds=$(( $(date +%s) - start ))
  local cpu=$(( cpu_after - cpu_before ))
  rm -rf "${work:?}/$name"
  printf '%s %s\nbuilt %s in %ss (%s CPU-seconds, %s jobs)\n' "$package" "$version" \
    "$(date -u +%Y-%m-%dT%H:%M:%SZ)" "$seconds" "$cpu" "$jobs" >"$stamps/$name"
  log "$name: done in ${seconds}s ($cpu CPU-seconds)"
}

# Sets cpu to the CPU time of this shell's finished children, in whole seconds (times
# runs here, not in a subshell, which would count none).
cpu_seconds() {
  times >"$work/.times"
  cpu=$(tail -n1 "$work/.times" | awk '{ n = 0; for (i = 1; i <= 2; i++) { split($i, p, "m"); sub("s", "", p[2]); n += p[1] * 60 + p[2] } printf "%d\n", n }')
}

write_manifest() {
  {
    echo "# Windows libraries for the cross-build, made by scripts/windows-deps.sh"
    echo "cache: $cache"
    echo "compiler: $(x86_64-w64-mingw32-g++-posix --version | head -n1)"
    echo "wine: $(wine --version 2>/dev/null || echo none)"
    echo "host Qt: $(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null)"
    local name
    for name in "${all[@]}"; do
      if [ -f "$stamps/$name" ]; then
        echo "$name: $(paste -sd ' ' "$stamps/$name" | sed 's/ built / - built /')"
      else
        echo "$name: not built"
      fi
    done
    size() { if [ -d "$1" ]; then du -sh "$1" | cut -f1; else echo 0; fi; }
    echo "size: $(size "$prefix") small libraries, $(size "$qtprefix") Qt, $(size "$src") sources," \
      "$(size "$cache/wine") Wine prefix, $(size "$cache") in all"
  } >"$cache/manifest.txt"
}

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  names=(googletest libjpeg-turbo zlib libpng libsquish libimagequant)
  [ "${GTA_WINDOWS_SKIP_QT:-0}" = 1 ] || names+=(qtbase)
fi
for name in "${names[@]}"; do
  [[ " ${all[*]} " == *" $name "* ]] || die "unknown library $name (one of: ${all[*]})"
done

# The Wine prefix that scripts/wine-run.sh uses, made once (it takes a while the first
# time, which a first test would otherwise pay).
init_wine() {
  local winepfx=$cache/wine
  [ -f "$winepfx/system.reg" ] && return
  log "creating the Wine prefix $winepfx"
  WINEPREFIX=$winepfx WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe= quiet wineboot -i >/dev/null 2>&1 ||
    die "wineboot failed for $winepfx"
  WINEPREFIX=$winepfx wineserver -w
}

[[ " ${names[*]} " == *" qtbase "* ]] && packages+=("${qt_packages[@]}")
install_packages
ensure_deb_src
for name in "${names[@]}"; do
  build_one "$name"
done
init_wine
write_manifest
log "ready: $cache (see manifest.txt)"
