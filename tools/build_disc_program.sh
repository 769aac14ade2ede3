#!/bin/sh
# Builds the disc's Linux executables and lays out the disc folder, BUILD/disc: Release,
# stripped, for glibc 2.31 and later (Debian 11, Ubuntu 20.04), needing only GTK 3 at
# start (cmake/linux-disc.cmake says how), for x86-64 (anais, anais-watcher) and 64-bit
# ARM (anais-aarch64, anais-aarch64-watcher). The Debian 11 roots they are built against
# are made once, with debootstrap, in BUILD/sysroot-bullseye and BUILD/sysroot-bullseye-arm64
# (about 850 MiB each; the arm64 one through qemu-user); ANAIS_SYSROOTS names another
# folder for them, so that several builds share one pair.
#
#   tools/build_disc_program.sh [BUILD [CMAKE_OPTION...]]     BUILD defaults to build-disc
# The options go to cmake, e.g. -DANAIS_ARTWORK=folder for a conference's artwork.
set -eu
cd "$(dirname "$0")/.."
build=$(realpath -m "${1:-build-disc}")
sysroots=$(realpath -m "${ANAIS_SYSROOTS:-$build}")
[ $# -eq 0 ] || shift

tools/install_packages.sh build portable
[ "$(id -u)" -eq 0 ] && sudo="" || sudo=sudo

# The Debian 11 root of that architecture (none: this machine's) to build against, made once.
sysroot() {
    root=$sysroots/sysroot-bullseye${1:+-$1}
    if [ ! -e "$root/.anais-root" ]; then
        echo "Making the Debian 11 ${1:-amd64} root to build against, $root (once)..." >&2
        $sudo tools/debian_root.sh ${1:+--arch "$1"} "$root" bullseye \
            libc6-dev libstdc++-10-dev libgtk-3-dev libx11-dev libjpeg62-turbo-dev libcanberra-dev >&2
        # The linker reads the root's links as paths inside it: absolute ones would lead out.
        find "$root" -xdev -path "$root/dev" -prune -o -type l -lname '/*' -print | while read -r link; do
            $sudo ln -sfr "$root$(readlink "$link")" "$link"
        done
    fi
    echo "$root"
}

# One build: its folder, the processor, the root's architecture, then cmake's options.
build_for() {
    folder=$1 arch=$2 root=$(sysroot "$3")
    shift 3
    cmake -S . -B "$folder" --no-warn-unused-cli -DCMAKE_TOOLCHAIN_FILE=cmake/linux-disc.cmake \
        -DANAIS_SYSROOT="$root" -DANAIS_ARCH="$arch" -DCMAKE_BUILD_TYPE=Release -DANAIS_TESTS=OFF "$@" >/dev/null
    cmake --build "$folder" -j"$(nproc)" --target anais disc_folder >/dev/null
}

build_for "$build/release-aarch64" aarch64 arm64 -DANAIS_WATCHER_NAME=anais-aarch64-watcher "$@"
arm=$build/aarch64
mkdir -p "$arm"
cp "$build/release-aarch64/disc/anais" "$arm/anais-aarch64"
cp "$build/release-aarch64/disc/anais-aarch64-watcher" "$arm/"
build_for "$build/release" x86_64 "" "-DANAIS_DISC_MORE_PROGRAMS=$arm/anais-aarch64;$arm/anais-aarch64-watcher" "$@"
echo "The disc folder: $build/release/disc"
