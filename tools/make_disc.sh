#!/bin/bash
# Makes a conference's disc image from its settings file and its content folder (html/,
# sons/ and the documents the pages link to): the artwork, the link check, the Linux
# and the Windows executables, a fresh disc folder, a preview sheet and the image; with a
# paper table in the settings, the papers' pages (make_proceedings).
#   tools/make_disc.sh [conference.toml] [CONTENT_FOLDER] OUTPUT.iso
# The defaults are the sample disc's: disc/conference.toml and disc/content.
# The work is kept in build-disc/ of the checkout (ANAIS_BUILD_DIR names another
# folder), so that a second run rebuilds only what changed. ANAIS_WINDOWS=no leaves
# the Windows executable out. A failing step stops it; then no image is written.
# ANAIS_PROGRAMS names a folder with ready executables (a kit's bin/): then nothing is
# compiled, and the disc tools (disctools/) make the disc with them and Python alone.
set -euo pipefail

me=make_disc.sh
root="$(cd "$(dirname "$0")/.." && pwd)"
tools="$root/tools"
export PYTHONPATH="$root/disctools:$root/tests"
# The disc tools, run from the checkout.
disc_tool() { /usr/bin/python3 -m "anais_disc$1" "${@:2}"; }

fail() {
    echo "$me: $*" >&2
    echo "$me: no image written${old_image:+; $out is the image of an earlier run}" >&2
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
if [ -n "${ANAIS_PROGRAMS:-}" ]; then
    disc_tool "" --programs "$ANAIS_PROGRAMS" "$conf" "$content" "$out"
    exit
fi
[ -d "$out" ] && { echo "$me: '$out' is a folder: name the image file, e.g. '$out/anais.iso'" >&2; usage; }
old_image=
[ -f "$out" ] && old_image=yes
conf=$(realpath "$conf")
content=$(realpath "$content")
build=$(realpath -m "${ANAIS_BUILD_DIR:-$root/build-disc}")
preview="${out%.[iI][sS][oO]}-preview.png"

mkdir -p "$build" "$(dirname "$out")"

step() {
    echo "== $*"
}

step "Packages"
"$tools/install_packages.sh" build run disc artwork preview

step "Artwork from $conf"
disc_tool .artwork.make "$conf" "$build/artwork" ||
    fail "the settings file $conf needs the change named above"
label=$(/usr/bin/python3 -c 'import sys
from anais_disc import settings; print(settings.load(sys.argv[1]).name)' "$conf")

# The disc's content: the organiser's folder, with the pages made from the paper table.
step "Pages from the paper table"
disc_tool .proceedings.make "$conf" "$content" "$build/content" ||
    fail "mend the paper table or the settings as named above"

step "Links of $content"
disc_tool .checks "$conf" "$build/content" ||
    fail "mend the links named above in the pages of $content, then run it again"

step "Linux executable"
options=(-DANAIS_ARTWORK="$build/artwork" -DANAIS_DISC_CONTENT="$build/content")
# Its own lines (the Debian 11 root it makes the first time, the disc folder) are shown.
"$tools/build_disc_program.sh" "$build" "${options[@]}" 2>"$build/linux.log" ||
    fail "the Linux build failed; its messages are in $build/linux.log"
disc="$build/release/disc"

step "Windows executable"
if [ "${ANAIS_WINDOWS:-yes}" = no ]; then
    echo "Left out (ANAIS_WINDOWS=no): the image starts the menu on Linux only."
elif ! command -v i686-w64-mingw32-g++-posix >/dev/null; then
    echo "No MinGW-w64 compilers (tools/install_packages.sh windows installs them): the image starts the menu on Linux only."
else
    "$tools/build_windows.sh" "$build/windows" "${options[@]}" >"$build/windows.log" 2>&1 ||
        fail "the Windows build failed; its messages are in $build/windows.log"
    cp "$build/windows/disc/anais.exe" "$disc/"
    echo "Built: anais.exe"
fi

step "Preview sheet"
/usr/bin/python3 -c 'import sys
from anais_disc.preview import sheet; sheet.make(*sys.argv[1:])' "$conf" "$disc" "$preview" ||
    fail "the program did not show its pages for the preview (see above)"

step "Image"
"$tools/make_disc_image.sh" "$disc" "$out" "$label" "$build/artwork/pictures/anais.ico" ||
    fail "see the message above"
