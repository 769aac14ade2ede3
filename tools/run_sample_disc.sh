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
display=:$((90 + $$ % 100))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
sleep 1
DISPLAY=$display openbox >"$work/wm.log" 2>&1 &
wm=$!
sleep 1
DISPLAY=$display HOME=$work XDG_CACHE_HOME=$work/cache ./anais &
app=$!
sleep 4
DISPLAY=$display import -window root ../sample-disc.png
echo "Screenshot: $(cd .. && pwd)/sample-disc.png"
