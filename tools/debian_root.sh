#!/bin/sh
# Makes a minimal Debian root (debootstrap --variant=minbase) with the named packages
# added, or a copy of an earlier root with more packages; kept when it is already there.
#
#   tools/debian_root.sh DIR RELEASE [PACKAGE...]       a new root of RELEASE (bullseye, ...)
#   tools/debian_root.sh --from BASE DIR [PACKAGE...]   BASE copied, then the packages added
#   tools/debian_root.sh --arch ARCH DIR RELEASE [...]  a root of another architecture (arm64),
#                                                       run through qemu-user (binfmt)
#
# Needs root and debootstrap (and qemu-user-static for another architecture). DEBIAN_MIRROR
# chooses the archive (Debian's by default).
# A root is complete once DIR/.anais-root exists; a broken attempt is made again.
set -eu

base=""
arch=""
if [ "${1:-}" = "--arch" ]; then
    arch=$2
    shift 2
fi
if [ "${1:-}" = "--from" ]; then
    base=$2
    shift 2
fi
if { [ -z "$base" ] && [ $# -lt 2 ]; } || [ $# -lt 1 ]; then
    echo "usage: debian_root.sh [--arch ARCH] DIR RELEASE [PACKAGE...] | --from BASE DIR [PACKAGE...]" >&2
    exit 2
fi
dir=$1
shift
if [ -z "$base" ]; then
    release=$1
    shift
fi
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
[ -e "$dir/.anais-root" ] && exit 0

rm -rf "$dir.part"
mkdir -p "$(dirname "$dir")"
if [ -n "$base" ]; then
    [ -e "$base/.anais-root" ] || { echo "debian_root.sh: $base is not a finished root" >&2; exit 1; }
    # Its contents, also where BASE is a link to a root kept elsewhere (shared roots):
    # copying the link would make the new root that one.
    mkdir "$dir.part"
    cp -a "$base/." "$dir.part/"
    rm "$dir.part/.anais-root"
else
    if [ -n "$arch" ] && [ "$arch" != "$(dpkg --print-architecture)" ]; then
        "$(dirname "$0")/foreign_binaries.sh" "$arch" || exit 1
    fi
    debootstrap --variant=minbase ${arch:+--arch="$arch"} "$release" "$dir.part" "$mirror" >"$dir.log" 2>&1 || {
        echo "debian_root.sh: debootstrap $release failed; see $dir.log" >&2
        exit 1
    }
fi
if [ $# -gt 0 ]; then
    # In a mount namespace of its own, so that nothing stays mounted whatever happens.
    unshare --mount --fork sh -c '
        root=$1
        shift
        mount -t proc proc "$root/proc" && mount --rbind /dev "$root/dev" &&
        chroot "$root" sh -c "apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \"\$@\" && apt-get clean" apt "$@"
    ' root "$dir.part" "$@" >>"$dir.log" 2>&1 || {
        echo "debian_root.sh: installing $* in $dir failed; see $dir.log" >&2
        exit 1
    }
fi
touch "$dir.part/.anais-root"
rm -rf "$dir"
mv "$dir.part" "$dir"
