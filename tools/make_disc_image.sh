#!/bin/bash
# Turns a disc folder (the executables beside html/, sons/ and the documents) into an
# ISO 9660 image with Joliet (what Windows reads) and Rock Ridge (what Linux reads:
# run bits, exact names), with the files at its root that start the menu on each system.
#   tools/make_disc_image.sh DISC_FOLDER OUTPUT.iso VOLUME_LABEL [ICON]
# ICON is the drive's icon for Windows (default: the sample disc's program icon).
# Needs xorriso (Debian package xorriso).
set -euo pipefail
export LC_ALL=C

me=make_disc_image.sh
templates="$(cd "$(dirname "$0")/.." && pwd)/disctools/anais_disc/layout"
icon="$(cd "$(dirname "$0")/.." && pwd)/resources/pictures/anais.ico"
# Joliet holds at most 64 UTF-16 units in a name and none of \ : * ? ; (xorriso would
# cut or change such names without failing); Windows opens no name with " < > | either.
joliet_name_max=64
forbidden='\ : * ? " < > | ;'
# The image's root files, and the names a desktop or Windows would take before them.
reserved="autorun.inf anais.ico .autorun autorun autorun.sh"

fail() {
    echo "$me: $*" >&2
    exit 1
}

if [ $# -ne 3 ] && [ $# -ne 4 ]; then
    echo "usage: $me DISC_FOLDER OUTPUT.iso VOLUME_LABEL [ICON]" >&2
    exit 2
fi
disc=$1 out=$2 label=$3
icon=${4:-$icon}
[ -f "$icon" ] || fail "no icon file '$icon'"

check_label() {
    if [ -z "$label" ] || [ ${#label} -gt 32 ]; then
        fail "volume label '$label' has ${#label} characters; ISO 9660 allows 1 to 32"
    fi
    case $label in
    *[!A-Z0-9_]*)
        fail "volume label '$label': use only capital letters A-Z, digits and '_' (ISO 9660), e.g. '$(printf '%s' "${label^^}" | tr -c 'A-Z0-9_' '_')'" ;;
    esac
}

check_disc() {
    [ -d "$disc" ] || fail "no disc folder at '$disc'"
    [ -f "$disc/anais" ] || fail "no executable '$disc/anais': build the targets anais and disc_folder first"
    [ -x "$disc/anais" ] || fail "'$disc/anais' is not executable (chmod +x it)"
    [ -f "$disc/html/index.htm" ] || fail "no start page '$disc/html/index.htm': the menu opens it first"
    local entry lower word
    for entry in "$disc"/* "$disc"/.[!.]*; do
        [ -e "$entry" ] || [ -L "$entry" ] || continue
        lower=${entry##*/}
        lower=${lower,,}
        for word in $reserved; do
            [ "$lower" = "$word" ] && fail "'$entry' would clash with the start-up files that the image gets at its root (autorun.sh, autorun.inf, anais.ico): remove it from the disc folder"
        done
    done
    return 0
}

# Every name must reach Windows (Joliet) unchanged; xorriso would shorten or mangle it.
check_names() {
    local path name units
    while IFS= read -r -d '' path; do
        if [ ! -f "$path" ] && [ ! -d "$path" ] || [ -L "$path" ]; then
            fail "'$path' is not a plain file or folder (a link or a device): copy the file itself into the disc folder"
        fi
        name=${path##*/}
        if ! units=$(printf '%s' "$name" | iconv -f UTF-8 -t UTF-16LE 2>/dev/null | wc -c); then
            fail "'$path': the name is not UTF-8 text; rename it"
        fi
        units=$((units / 2))
        if [ "$units" -gt "$joliet_name_max" ]; then
            fail "'$path': the name has $units characters; Joliet (what Windows reads) holds at most $joliet_name_max: shorten it"
        fi
        case $name in
        *['"*:;<>?\|']* | *[$'\001'-$'\037']*)
            fail "'$path': rename it; a Windows name cannot hold control characters or any of $forbidden" ;;
        esac
    done < <(find "$disc" -mindepth 1 -print0)
}

check_output() {
    [ -d "$out" ] && fail "'$out' is a folder: name the image file, e.g. '$out/anais.iso'"
    out_dir=$(dirname "$out")
    [ -d "$out_dir" ] || fail "no folder '$out_dir' for the image"
    out_dir=$(cd "$out_dir" && pwd -P)
    out="$out_dir/$(basename "$out")"
    disc=$(cd "$disc" && pwd -P)
    case "$out_dir/" in
    "$disc"/*) fail "'$out' lies inside the disc folder: write the image somewhere else" ;;
    esac
}

write_image() {
    local image=$1
    # The files that start the menu: the Linux autorun file always, autorun.inf and the
    # disc icon only when the Windows executable is on the disc.
    local -a roots=(-map "$templates/autorun.sh" /autorun.sh)
    if [ -f "$disc/anais.exe" ]; then
        sed 's/$/\r/' "$templates/autorun.inf" >"$work/autorun.inf"
        roots+=(-map "$work/autorun.inf" /autorun.inf -map "$icon" /anais.ico)
    fi
    # Owner root and readable by all: the publisher's account means nothing on the reader's.
    if ! xorriso -abort_on FAILURE -return_with WARNING 32 -local_charset UTF-8 \
        -outdev "stdio:$image" -volid "$label" \
        -joliet on -rockridge on -compliance joliet_long_paths:joliet_utf16 \
        -map "$disc" / "${roots[@]}" \
        -chown_r 0 / -- -chgrp_r 0 / -- -chmod_r a+r / -- \
        -find / -type d -exec chmod a+x -- -chmod 0755 /autorun.sh -- \
        -commit >"$work/xorriso.log" 2>&1; then
        grep -E 'WARNING|SORRY|FAILURE|FATAL' "$work/xorriso.log" >&2 || tail -20 "$work/xorriso.log" >&2
        fail "xorriso could not write the image (its messages are above)"
    fi
}

"$(dirname "$0")/install_packages.sh" disc
check_label
check_disc
check_names
check_output

work=$(mktemp -d "$out_dir/.$(basename "$out").XXXXXX") || fail "cannot write in '$out_dir'"
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM HUP
write_image "$work/image.iso"
mv -fT "$work/image.iso" "$out"

size=$(stat -c %s "$out")
echo "Disc image: $out (volume $label, $(awk "BEGIN { printf \"%.1f\", $size / 1048576 }") MiB)"
if [ ! -f "$disc/anais.exe" ]; then
    echo "No anais.exe in the disc folder: the image starts the menu on Linux only."
fi
