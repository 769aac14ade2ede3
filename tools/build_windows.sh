#!/bin/sh
# Builds, from the same sources, the single 32-bit Windows GUI executable and lays out
# a Windows disc folder: BUILD_DIR/disc holds anais.exe beside html\, sons\ and the
# documents, ready to copy to a disc or an image.
#   tools/build_windows.sh [BUILD_DIR [CMAKE_OPTION...]]     (default: build-win)
# The options go to cmake, e.g. -DANAIS_ARTWORK=folder for a conference's artwork.
set -eu
cd "$(dirname "$0")/.."
build=${1:-build-win}
[ $# -eq 0 ] || shift

tools/windows/build_deps.sh "$build"
cmake -S . -B "$build" --no-warn-unused-cli -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build "$build" -j"$(nproc)" --target anais disc_folder >/dev/null
echo "Windows disc folder: $build/disc (anais.exe: $(wc -c <"$build/disc/anais.exe") bytes)"
