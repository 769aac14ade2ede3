#!/bin/sh
# Cross-builds the libraries of the Windows program into BUILD_DIR/deps/prefix (static):
# libjpeg-turbo from Debian's source package and GoogleTest from the sources that the
# googletest package ships. Nothing of it leaves the build folder.
#   tools/windows/build_deps.sh [BUILD_DIR]     (default: build-win)
set -eu
cd "$(dirname "$0")/../.."
root=$(pwd)
build=$(realpath -m "${1:-build-win}")
deps="$build/deps"
prefix="$deps/prefix"
toolchain="$root/cmake/mingw-i686.cmake"
jobs=$(nproc)

tools/install_packages.sh windows

# apt-get source needs a deb-src line: one beside each deb line of the system's lists.
have_deb_src() {
    grep -Eqs '^[[:space:]]*(deb-src[[:space:]]|Types:.*deb-src)' \
        /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources
}
add_deb_src() {
    target=/etc/apt/sources.list.d/anais-deb-src
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        awk 'BEGIN { RS = ""; ORS = "\n\n" }
             /(^|\n)Types:[^\n]*deb([ \n]|$)/ { sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f"
    done >"$target.sources"
    [ -s "$target.sources" ] || rm -f "$target.sources"
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f"
    done >"$target.list"
    [ -s "$target.list" ] || rm -f "$target.list"
    echo "build_deps.sh: the APT sources had no deb-src line; added deb-src beside their deb lines in:" \
        $(ls "$target".* 2>/dev/null)
    apt-get update -qq
}

if [ ! -f "$prefix/.jpeg-done" ]; then
    have_deb_src || add_deb_src
    rm -rf "$deps/src" "$deps/jpeg"
    mkdir -p "$deps/src"
    (cd "$deps/src" && apt-get source -qq libjpeg-turbo >/dev/null 2>&1) ||
        { echo "build_deps.sh: apt-get source libjpeg-turbo failed" >&2; exit 1; }
    source_dir=$(find "$deps/src" -mindepth 1 -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -n 1)
    # Without SIMD: no assembler is needed, and the pictures are small.
    cmake -S "$source_dir" -B "$deps/jpeg" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF >/dev/null
    cmake --build "$deps/jpeg" -j"$jobs" >/dev/null
    cmake --install "$deps/jpeg" >/dev/null
    touch "$prefix/.jpeg-done"
fi

if [ ! -f "$prefix/.gtest-done" ]; then
    rm -rf "$deps/gtest"
    cmake -S /usr/src/googletest -B "$deps/gtest" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_GMOCK=OFF >/dev/null
    cmake --build "$deps/gtest" -j"$jobs" >/dev/null
    cmake --install "$deps/gtest" >/dev/null
    touch "$prefix/.gtest-done"
fi
