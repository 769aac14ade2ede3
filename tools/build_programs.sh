#!/bin/sh
# Builds the disc's ready executables into BUILD/bin, the folder the disc maker takes
# (--programs): anais and anais-watcher for readers' Linux machines, anais-aarch64 and
# anais-aarch64-watcher for 64-bit ARM ones (tools/build_disc_program.sh, in LINUX_BUILD,
# default BUILD/linux), anais.exe and its taskbar watcher anais-watcher.exe
# (tools/build_windows.sh, in BUILD/windows). One set serves every conference: each
# disc's look comes from its look folder, and the version information names the program.
#   tools/build_programs.sh [--linux LINUX_BUILD] [--linux-only] BUILD
# The tools' own messages go to BUILD/linux.log and BUILD/windows.log.
set -eu
me=build_programs.sh
linux="" windows=yes
while [ $# -gt 1 ]; do
    case $1 in
    --linux) linux=$(realpath -m "$2"); shift 2 ;;
    --linux-only) windows=no; shift ;;
    *) break ;;
    esac
done
[ $# -eq 1 ] || { echo "usage: $me [--linux LINUX_BUILD] [--linux-only] BUILD" >&2; exit 2; }
build=$(realpath -m "$1")
linux=${linux:-$build/linux}
tools="$(cd "$(dirname "$0")" && pwd)"
bin=$build/bin
mkdir -p "$build"
rm -rf "$bin"

# Its own lines (the Debian 11 root it makes the first time) are shown.
"$tools/build_disc_program.sh" "$linux" 2>"$build/linux.log" || {
    echo "$me: the Linux build failed; its messages are in $build/linux.log" >&2
    exit 1
}
mkdir -p "$bin"
cp "$linux/release/disc/anais" "$linux/release/disc/anais-watcher" "$linux/release/disc/anais-aarch64" \
    "$linux/release/disc/anais-aarch64-watcher" "$bin/"
echo "Built: anais, anais-watcher, anais-aarch64, anais-aarch64-watcher"
[ "$windows" = yes ] || exit 0
"$tools/build_windows.sh" "$build/windows" -DANAIS_PRODUCT_NAME=anais \
    -DANAIS_DESCRIPTION="Menu of a proceedings disc" -DANAIS_PUBLISHER=anais >"$build/windows.log" 2>&1 || {
    echo "$me: the Windows build failed; its messages are in $build/windows.log" >&2
    exit 1
}
cp "$build/windows/disc/anais.exe" "$build/windows/disc/anais-watcher.exe" "$bin/"
echo "Built: anais.exe, anais-watcher.exe"
