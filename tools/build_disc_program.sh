#!/bin/sh
# Builds the disc's Linux executable and lays out the disc folder, BUILD/disc: Release,
# stripped, for glibc 2.31 and later (Debian 11, Ubuntu 20.04), needing only GTK 3 at
# start (cmake/linux-disc.cmake says how). The Debian 11 root it is built against is made
# once, with debootstrap, in BUILD/sysroot-bullseye (about 850 MiB).
#
#   tools/build_disc_program.sh [BUILD [CMAKE_OPTION...]]     BUILD defaults to build-disc
# The options go to cmake, e.g. -DANAIS_ARTWORK=folder for a conference's artwork.
set -eu
cd "$(dirname "$0")/.."
build=$(realpath -m "${1:-build-disc}")
[ $# -eq 0 ] || shift
sysroot=$build/sysroot-bullseye

tools/install_packages.sh build portable
[ "$(id -u)" -eq 0 ] && sudo="" || sudo=sudo
if [ ! -e "$sysroot/.anais-root" ]; then
    echo "Making the Debian 11 root to build against, $sysroot (once)..."
    $sudo tools/debian_root.sh "$sysroot" bullseye \
        libc6-dev libstdc++-10-dev libgtk-3-dev libx11-dev libjpeg62-turbo-dev libcanberra-dev
    # The linker reads the root's links as paths inside it: absolute ones would lead out.
    find "$sysroot" -xdev -path "$sysroot/dev" -prune -o -type l -lname '/*' -print | while read -r link; do
        $sudo ln -sfr "$sysroot$(readlink "$link")" "$link"
    done
fi
cmake -S . -B "$build/release" --no-warn-unused-cli -DCMAKE_TOOLCHAIN_FILE=cmake/linux-disc.cmake \
    -DANAIS_SYSROOT="$sysroot" -DCMAKE_BUILD_TYPE=Release -DANAIS_TESTS=OFF "$@" >/dev/null
cmake --build "$build/release" -j"$(nproc)" --target anais disc_folder >/dev/null
echo "The disc folder: $build/release/disc"
