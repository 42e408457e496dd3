# Cross-build for 64-bit Windows with Debian's mingw-w64 (the posix thread model, which
# C++ threads need) and the libraries that scripts/windows-deps.sh builds into its cache:
#
#   scripts/windows-deps.sh
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
#
# The cache is GTA_WINDOWS_CACHE (a CMake or environment variable), by default
# ${XDG_CACHE_HOME:-~/.cache}/gta-windows. Programs run through Wine
# (scripts/wine-test.sh, over scripts/wine-run.sh) as the cross-compiling emulator, so ctest and test discovery work.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(GTA_MINGW_TRIPLE x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${GTA_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${GTA_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${GTA_MINGW_TRIPLE}-windres)

if(NOT GTA_WINDOWS_CACHE)
  if(DEFINED ENV{GTA_WINDOWS_CACHE})
    set(GTA_WINDOWS_CACHE $ENV{GTA_WINDOWS_CACHE})
  elseif(DEFINED ENV{XDG_CACHE_HOME})
    set(GTA_WINDOWS_CACHE $ENV{XDG_CACHE_HOME}/gta-windows)
  else()
    set(GTA_WINDOWS_CACHE $ENV{HOME}/.cache/gta-windows)
  endif()
endif()
set(GTA_WINDOWS_CACHE ${GTA_WINDOWS_CACHE} CACHE PATH "Libraries cross-built for Windows")
# Toolchain files are read again for every try_compile: carry the folder along.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES GTA_WINDOWS_CACHE)

# The same sources give the same bytes: the linker leaves the time of the link out of
# the PE header of every program and DLL (it would otherwise differ from build to build).
# This reaches the libraries that scripts/windows-deps.sh builds with this file (Qt's
# DLLs); the project sets it for its own programs as well (CMakeLists.txt), also in
# build folders configured before.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,--no-insert-timestamp")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-Wl,--no-insert-timestamp")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-Wl,--no-insert-timestamp")

# Headers, libraries and CMake packages come from the mingw-w64 run-time, the small
# libraries and Qt for Windows; programs (moc, rcc, uic...) from the host.
set(CMAKE_FIND_ROOT_PATH
    /usr/${GTA_MINGW_TRIPLE}
    ${GTA_WINDOWS_CACHE}/mingw64
    ${GTA_WINDOWS_CACHE}/qt6)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Qt for Windows takes its tools from Debian's Qt of the same version.
if(NOT DEFINED QT_HOST_PATH)
  set(QT_HOST_PATH /usr)
endif()
if(NOT DEFINED QT_HOST_PATH_CMAKE_DIR)
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
endif()

# The tests run with HOME in the build tree: the cache (and so the Wine prefix) is named
# to the runner, not found again from HOME. The runner tries again a program that Wine
# ended before it started (scripts/wine-test.sh).
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  get_filename_component(_gta_source ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR env GTA_WINDOWS_CACHE=${GTA_WINDOWS_CACHE} ${_gta_source}/scripts/wine-test.sh)
endif()
