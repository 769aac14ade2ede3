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

# The test harness's private desktop (Xvfb, its own session bus, openbox; silent): the
# program, then a screenshot once it has had time to paint its home page.
# shellcheck disable=SC2016
PYTHONPATH=../../tests:../../disctools exec python3 -m harness.start --silent -- sh -c '
    ./anais >../sample-disc.log 2>&1 &
    sleep 4
    import -window root ../sample-disc.png
    echo "Screenshot: $(cd .. && pwd)/sample-disc.png; program output: $(cd .. && pwd)/sample-disc.log"'
