#!/bin/sh
# Installs the Debian packages of the named sets that are not installed yet.
#   build  what compiling the program needs
#   run    what running it on a desktop needs (sound service backend, default sounds)
#   xvfb   a virtual X server and a screenshot tool, to run it without a display
#   test   what the tests need: a window manager, a panel, a sound server, input and
#          screenshot tools, clang for the fuzzers
set -eu

packages=""
for set in "$@"; do
    case "$set" in
    build) packages="$packages cmake g++ make pkg-config libgtk-3-dev libwebkit2gtk-4.1-dev libcanberra-dev libjpeg-dev libx11-dev libgtest-dev" ;;
    run) packages="$packages libcanberra-pulse sound-theme-freedesktop fonts-dejavu-core" ;;
    xvfb) packages="$packages xvfb xauth imagemagick openbox" ;;
    test) packages="$packages xvfb xauth openbox tint2 pulseaudio pulseaudio-utils xdotool x11-utils imagemagick sox clang libclang-rt-14-dev python3 dbus-daemon libreoffice-writer" ;;
    *) echo "install_packages.sh: unknown set '$set'" >&2; exit 2 ;;
    esac
done

missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
echo "Installing:$missing"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing >/dev/null
