#!/bin/sh
# Builds the kit once: the executables (tools/build_programs.sh: the Linux executables for
# readers' machines, x86-64 and 64-bit ARM, their taskbar watchers and the Windows
# executable) in bin/, packed with
# the disc tools' Python package (disctools/ as a whole, with Debian's tomli for Python
# before 3.11), the manual (organisers.md), the sample conference, the DejaVu fonts its
# artwork is drawn with (with their licences) and the files that open the disc studio
# with a double click, into dist/anais-kit.tar.gz and dist/anais-kit.zip (for Windows and
# macOS). The executables hold the sample look; each disc's own comes from its look
# folder. From the unpacked kit, with Python 3.8 or later, Pillow and pycdlib alone:
#   anais-kit/make_disc --studio [FOLDER]     the studio, in the web browser
#   anais-kit/make_disc conference.toml content/ out.iso
#   anais-kit/make_disc --preview conference.toml content/
#
#   tools/make_kit.sh [--linux DISC_BUILD] [BUILD]        BUILD defaults to build-kit
# DISC_BUILD (default BUILD/linux) is tools/build_disc_program.sh's folder, whose Debian 11
# root is made once: the test run passes its own.
set -eu
cd "$(dirname "$0")/.."
linux=""
if [ "${1:-}" = "--linux" ]; then
    linux=$(realpath -m "$2")
    shift 2
fi
build=$(realpath -m "${1:-build-kit}")
linux=${linux:-$build/linux}
fonts=/usr/share/fonts/truetype/dejavu

tools/install_packages.sh artwork disc kit
tools/build_programs.sh --linux "$linux" "$build"

kit=$build/anais-kit
rm -rf "$kit"
mkdir -p "$kit/disc" "$kit/fonts"
cp -r "$build/bin" "$kit/"
cp -r disctools "$kit/"
cp docs/organisers.md "$kit/"
# Python 3.8 to 3.10 read TOML with tomli, which not every system has (Debian 11 lacks it).
cp -r /usr/lib/python3/dist-packages/tomli "$kit/disctools/"
cp /usr/share/doc/python3-tomli/copyright "$kit/disctools/tomli/LICENSE"
cp -r disc/conference.toml disc/logo.png disc/content "$kit/disc/"
for font in DejaVuSans.ttf DejaVuSans-Bold.ttf DejaVuSansCondensed-Bold.ttf \
    DejaVuSerif-Italic.ttf DejaVuSerifCondensed-Bold.ttf; do
    cp "$fonts/$font" "$kit/fonts/"
done
cp /usr/share/doc/fonts-dejavu-core/copyright "$kit/fonts/LICENSE"
find "$kit" -name __pycache__ -prune -exec rm -rf {} +
cat >"$kit/make_disc" <<'SCRIPT'
#!/bin/sh
# Makes a conference's disc image, or with --preview shows its menu (python3 -m anais_disc --help).
PYTHONPATH="$(dirname "$0")/disctools${PYTHONPATH:+:$PYTHONPATH}" exec python3 -m anais_disc "$@"
SCRIPT
chmod +x "$kit/make_disc"
# The studio with a double click: Windows runs .cmd files with the py launcher that
# python.org's installer brings (a folder dropped on the file is opened); the macOS
# Finder runs .command files in a Terminal.
cat >"$kit/Open the disc studio.cmd" <<'SCRIPT'
@echo off
rem Opens the disc studio in the web browser. Keep this window open while you work.
where py >nul 2>nul
if errorlevel 1 (
    echo The disc studio needs Python 3.8 or later: install it from https://www.python.org/downloads/
    echo then double-click this file again.
    pause
    exit /b 1
)
set "PYTHONPATH=%~dp0disctools"
py -3 -m anais_disc --studio %*
if errorlevel 1 pause
SCRIPT
sed -i 's/$/\r/' "$kit/Open the disc studio.cmd"
cat >"$kit/Open the disc studio.command" <<'SCRIPT'
#!/bin/sh
# Opens the disc studio in the web browser. Keep this window open while you work.
PYTHONPATH="$(dirname "$0")/disctools${PYTHONPATH:+:$PYTHONPATH}" python3 -m anais_disc --studio "$@" ||
    { echo "Press Return to close this window."; read -r _; }
SCRIPT
chmod +x "$kit/Open the disc studio.command"

mkdir -p dist
tar -C "$build" -czf dist/anais-kit.tar.gz anais-kit
# The same files as a ZIP, which Windows and macOS open with a double click; the run
# bits are kept for the systems that read them.
rm -f dist/anais-kit.zip
(dist=$(pwd)/dist && cd "$build" && python3 -m zipfile -c "$dist/anais-kit.zip" anais-kit)
echo "The kit: dist/anais-kit.tar.gz ($(du -k dist/anais-kit.tar.gz | cut -f1) KiB), dist/anais-kit.zip"
