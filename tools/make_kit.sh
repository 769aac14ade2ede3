#!/bin/sh
# Builds the kit once: the Linux executable for readers' machines and its taskbar
# watcher (tools/build_disc_program.sh), the Windows executable (tools/build_windows.sh),
# packed with the disc tools' Python package (disctools/), the sample conference and the DejaVu
# fonts its artwork is drawn with (with their licence) into dist/anais-kit.tar.gz. The
# executables hold the sample look; each disc's own comes from its look folder. From the
# unpacked kit, with Python 3, python3-pil and python3-pycdlib alone:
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

tools/install_packages.sh artwork disc
tools/build_disc_program.sh "$linux"
# The version information names the program: one executable serves every conference.
tools/build_windows.sh "$build/windows" -DANAIS_PRODUCT_NAME=anais \
    -DANAIS_DESCRIPTION="Menu of a proceedings disc" -DANAIS_PUBLISHER=anais

kit=$build/anais-kit
rm -rf "$kit"
mkdir -p "$kit/bin" "$kit/disc" "$kit/fonts"
cp "$linux/release/disc/anais" "$linux/release/disc/anais-watcher" \
    "$build/windows/disc/anais.exe" "$kit/bin/"
cp -r disctools "$kit/"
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

mkdir -p dist
tar -C "$build" -czf dist/anais-kit.tar.gz anais-kit
echo "The kit: dist/anais-kit.tar.gz ($(du -k dist/anais-kit.tar.gz | cut -f1) KiB)"
