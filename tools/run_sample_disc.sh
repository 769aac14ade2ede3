#!/bin/sh
# Builds the program and runs it on the sample disc. Without a display it runs in a
# virtual X server and saves a screenshot instead.
set -eu
cd "$(dirname "$0")/.."

if [ -n "${DISPLAY:-}" ] && command -v xdpyinfo >/dev/null 2>&1 && xdpyinfo >/dev/null 2>&1; then
    tools/install_packages.sh build run
    headless=no
else
    tools/install_packages.sh build run xvfb
    headless=yes
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DANAIS_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)" --target anais disc_folder >/dev/null
echo "Disc folder: $PWD/build/disc"

cd build/disc
if [ "$headless" = no ]; then
    exec ./anais
fi

work=$(mktemp -d)
trap 'kill $app $wm $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
# Xvfb picks a free display itself and writes its number, then a newline, to the file.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
tries=0
until [ "$(wc -l <"$work/display")" -ge 1 ]; do
    tries=$((tries + 1))
    [ "$tries" -le 100 ] || { echo "Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1; }
    sleep 0.1
done
display=:$(cat "$work/display")
DISPLAY=$display openbox >"$work/wm.log" 2>&1 &
wm=$!
sleep 1
DISPLAY=$display HOME=$work XDG_CACHE_HOME=$work/cache ./anais &
app=$!
sleep 4
DISPLAY=$display import -window root ../sample-disc.png
echo "Screenshot: $(cd .. && pwd)/sample-disc.png"
