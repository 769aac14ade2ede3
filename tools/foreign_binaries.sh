#!/bin/sh
# Makes this machine run programs of another architecture (Debian's name: arm64) through
# qemu-user: binfmt_misc mounted and qemu-user-static's handler for it enabled. Its
# handler opens the emulator at once (the F flag), so that it also serves in a chroot.
#   tools/foreign_binaries.sh ARCH        needs root and qemu-user-static
set -eu
case "$1" in
arm64) qemu=aarch64 ;;
*) echo "foreign_binaries.sh: no qemu-user handler known for '$1'" >&2; exit 2 ;;
esac
misc=/proc/sys/fs/binfmt_misc
[ -e "$misc/qemu-$qemu" ] && grep -qx enabled "$misc/qemu-$qemu" && exit 0
[ -e "$misc/register" ] || mount -t binfmt_misc binfmt_misc "$misc" || {
    echo "foreign_binaries.sh: binfmt_misc cannot be mounted on $misc" >&2; exit 1; }
if ! update-binfmts --enable "qemu-$qemu" >/dev/null 2>&1; then
    # Without binfmt-support: the handler as systemd would register it.
    conf=/usr/lib/binfmt.d/qemu-$qemu.conf
    [ -e "$conf" ] || { echo "foreign_binaries.sh: no $conf: install qemu-user-static" >&2; exit 1; }
    cat "$conf" >"$misc/register"
fi
grep -qx enabled "$misc/qemu-$qemu" || { echo "foreign_binaries.sh: qemu-$qemu is not enabled" >&2; exit 1; }
