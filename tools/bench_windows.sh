#!/bin/bash
# Under Wine: the Windows executable's size, and the time from its start to the main
# window painted (the background's colour on the screen), median of several runs.
# Printed, not asserted.   RUNS=N changes the number of runs (default 5).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
runs=${RUNS:-5}
build=${BUILD:-$root/build-win}

if [ -z "${BENCH_DESKTOP:-}" ]; then
    tools/install_packages.sh windows xvfb
    [ -x "$build/disc/anais.exe" ] || tools/build_windows.sh "$build" >/dev/null
    dpkg-query -W -f='${Status}' libxdamage-dev 2>/dev/null | grep -q "install ok installed" ||
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq libxdamage-dev libxtst-dev >/dev/null
    # The rest runs again in the test harness's private desktop: Xvfb with its own session
    # bus and openbox, silent.
    BENCH_DESKTOP=1 PYTHONPATH=$root/tests:$root/disctools exec python3 -m harness.start --silent -- "$0" "$@"
fi

work=$(mktemp -d /tmp/anais-bench-wine.XXXXXX)
cleanup() {
    WINEPREFIX=$work/prefix wineserver -k 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
gcc -std=c11 -O2 tools/bench/watch.c -o "$work/bench_watch" -lXdamage -lXtst -lX11 -lpthread

export WINEPREFIX=$work/prefix WINEARCH=win32 WINEDEBUG=-all \
    WINEDLLOVERRIDES='mscoree=;mshtml=;winemenubuilder.exe=d'
wineboot -i >/dev/null 2>&1
# A running wineserver, so that each run times the program and not Wine's start.
wineserver -p || true

# fundo.jpg's plain left margin at (16, 380) of the main window, where the test harness
# has it from the layout.
read -r main_x main_y < <(python3 -c 'from harness import program as p; print(*p.MAIN_WINDOW[:2])')
background="bg:$((main_x + 16)),$((main_y + 380)):E7EEF6"
cd "$build/disc"
times=()
for i in $(seq $((runs + 1))); do
    line=$("$work/bench_watch" --timeout 60000 --tolerance 8 --map main:anais.exe --colour "$background" \
        -- wine anais.exe 2>/dev/null | awk '$1 == "t" && $2 == "bg" { print $3 }')
    [ -n "$line" ] && [ "$i" -gt 1 ] && times+=("$line") # the first run warms the caches
    wineserver -k 2>/dev/null || true
    wineserver -p || true
done
median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{ a[NR] = $1 } END { if (NR) print a[int((NR + 1) / 2)]; else print "n/a" }')
echo "Windows executable: $(wc -c < anais.exe) bytes"
echo "Under Wine, start -> main window painted: median $median ms over ${#times[@]} runs (${times[*]:-})"
