#!/bin/sh
# Installs the Debian packages of the named sets that are not installed yet.
#   build  what compiling the program needs
#   run    what running it on a desktop needs (sound service backend, default sounds)
#   xvfb   a virtual X server with its session bus, a window manager, input and
#          screenshot tools, to run it without a display (the test harness's desktop)
#   disc   what making a disc image needs
#   artwork  what make_artwork needs: Python's imaging library, the DejaVu fonts
#   kit    what tools/make_kit.sh copies into the kit: Debian's tomli (for Python before 3.11)
#   preview  what the preview sheet of a disc needs: a virtual X server, a window manager,
#          input and screenshot tools
#   test   what the tests need: a window manager, a panel, a sound server, input and
#          screenshot tools, clang for the fuzzers; for the search page and the disc
#          studio, Chromium (with its driver and Selenium for the studio),
#          WebKitGTK from Python and an ECMAScript 5 parser (acorn); the accessibility
#          bus and its Python bindings
#   portable  building the disc's Linux executables against Debian 11 roots (amd64, and
#          arm64 through qemu-user, linked by the aarch64 binutils), and the test that runs
#          them on Debian 11, 12 and 13 roots and on an arm64 one: debootstrap, clang,
#          binutils, qemu-user-static with binfmt-support
#   windows  cross-building the 32-bit Windows program and running it under Wine: the
#          MinGW-w64 compilers, Wine (32-bit, so the i386 architecture is added),
#          GoogleTest's sources, apt-get source; iconv comes with libc-bin
set -eu

packages=""
for set in "$@"; do
    case "$set" in
    build) packages="$packages cmake g++ make pkg-config libglib2.0-dev libgtk-3-dev libwebkit2gtk-4.1-dev libcanberra-dev libjpeg-dev libx11-dev libgtest-dev" ;;
    run) packages="$packages libcanberra-pulse sound-theme-freedesktop fonts-dejavu-core shared-mime-info" ;;
    xvfb) packages="$packages xvfb xauth imagemagick openbox dbus-daemon xdotool x11-utils python3" ;;
    disc) packages="$packages xorriso python3-pycdlib" ;;
    artwork) packages="$packages python3 python3-pil fonts-dejavu-core fonts-dejavu-extra" ;;
    kit) packages="$packages python3-tomli" ;;
    preview) packages="$packages python3 python3-pil fonts-dejavu-core xvfb xauth openbox dbus-daemon xdotool x11-utils imagemagick" ;;
    test) packages="$packages xorriso python3-pycdlib xvfb xauth openbox tint2 pulseaudio pulseaudio-utils xdotool x11-utils imagemagick sox clang libclang-rt-14-dev python3 python3-gi gir1.2-gtk-3.0 at-spi2-core gir1.2-atspi-2.0 libglib2.0-bin python3-fusepy dbus-daemon libreoffice-writer libreoffice-gtk3 python3-pil fonts-dejavu-core fonts-dejavu-extra chromium chromium-driver python3-selenium node-acorn gir1.2-webkit2-4.1 weston" ;;
    portable) packages="$packages debootstrap clang binutils binutils-aarch64-linux-gnu qemu-user-static binfmt-support" ;;
    windows) packages="$packages cmake make g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686 wine wine32:i386 xvfb xauth dbus-daemon xdotool x11-utils imagemagick python3 googletest dpkg-dev locales" ;;
    *) echo "install_packages.sh: unknown set '$set'" >&2; exit 2 ;;
    esac
done

missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
case "$missing" in
*:i386*)
    dpkg --print-foreign-architectures | grep -qx i386 || $sudo dpkg --add-architecture i386 ;;
esac
echo "Installing:$missing"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq $missing >/dev/null
# Installed after fontconfig, the X font packages that Xvfb brings (xfonts-base,
# fonts-urw-base35) rewrite their folders' font indexes, which leaves fontconfig's
# system cache of those folders stale: the first programs of a fresh machine then all
# scan them at once, and the first end-to-end tests of a run missed their pages.
if command -v fc-cache >/dev/null; then $sudo fc-cache; fi
