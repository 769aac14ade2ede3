#!/bin/bash
# Makes a conference's disc image from its settings file and its content folder (html/,
# sons/ and the documents the pages link to): it builds the Linux and the Windows
# executables (tools/build_programs.sh), then runs the disc tools' maker on them, as the
# kit does (python3 -m anais_disc --programs): the artwork as the disc's look folder, the
# papers' pages from a paper table, the link check, a preview sheet beside the image, and
# the image.
#   tools/make_disc.sh [conference.toml] [CONTENT_FOLDER] OUTPUT.iso
# The defaults are the sample disc's: disc/conference.toml and disc/content.
# The builds are kept in build-disc/ of the checkout (ANAIS_BUILD_DIR names another
# folder), so that a second run compiles nothing. ANAIS_WINDOWS=no leaves the Windows
# executable out. ANAIS_PROGRAMS names a folder with ready executables (a kit's bin/):
# then nothing is compiled. A failing step stops it; then no image is written.
set -euo pipefail

me=make_disc.sh
root="$(cd "$(dirname "$0")/.." && pwd)"
tools="$root/tools"

fail() {
    echo "$me: $*" >&2
    echo "$me: no image written" >&2
    exit 1
}

usage() {
    echo "usage: $me [conference.toml] [CONTENT_FOLDER] OUTPUT.iso" >&2
    exit 2
}

conf="$root/disc/conference.toml"
content="$root/disc/content"
case $# in
1) out=$1 ;;
2) if [ -d "$1" ]; then content=$1; else conf=$1; fi; out=$2 ;;
3) conf=$1 content=$2 out=$3 ;;
*) usage ;;
esac
[ -f "$conf" ] || { echo "$me: no settings file '$conf'" >&2; usage; }
[ -d "$content" ] || { echo "$me: no content folder '$content'" >&2; usage; }
[ -d "$out" ] && { echo "$me: '$out' is a folder: name the image file, e.g. '$out/anais.iso'" >&2; usage; }
build=$(realpath -m "${ANAIS_BUILD_DIR:-$root/build-disc}")
preview="${out%.[iI][sS][oO]}-preview.png"

echo "== Packages"
"$tools/install_packages.sh" build run disc artwork preview

programs=${ANAIS_PROGRAMS:-}
if [ -z "$programs" ]; then
    echo "== Executables"
    only=()
    if [ "${ANAIS_WINDOWS:-yes}" = no ]; then
        echo "Windows left out (ANAIS_WINDOWS=no): the image starts the menu on Linux only."
        only=(--linux-only)
    elif ! command -v i686-w64-mingw32-g++-posix >/dev/null; then
        echo "No MinGW-w64 compilers (tools/install_packages.sh windows installs them): the image starts the menu on Linux only."
        only=(--linux-only)
    fi
    "$tools/build_programs.sh" --linux "$build" "${only[@]}" "$build" || fail "see the message above"
    programs=$build/bin
fi

mkdir -p "$(dirname "$out")"
PYTHONPATH="$root/disctools" /usr/bin/python3 -m anais_disc --programs "$programs" --sheet "$preview" \
    "$conf" "$content" "$out"
