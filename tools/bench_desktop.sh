#!/bin/bash
# Times the program on the sample disc in a private X desktop (Xvfb 1024x768x24, openbox,
# a bare session bus, a sound server on a null sink) beside two references measured in
# the same run: a bare GTK window holding one WebKit view on the same home page, and
# Chromium in app mode on it. Prints figures only; nothing is asserted.
#
#   tools/bench_desktop.sh            (RUNS, MEM_RUNS, SWITCHES, LEAK_SWITCHES, PAUSE_MS
#                                      in the environment change the amounts)
#
# Times come from bench_watch (tools/bench/watch.c): it starts each subject itself,
# takes X map events and looks at screen pixels after every damage report, and sends
# the clicks through XTest. Memory is summed over the subject and all its descendants.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

RUNS=${RUNS:-7}
MEM_RUNS=${MEM_RUNS:-3}
SWITCHES=${SWITCHES:-20}
LEAK_SWITCHES=${LEAK_SWITCHES:-1000}
PAUSE_MS=${PAUSE_MS:-250}
build=$root/build-bench
disc=$build/disc

# ---- what it needs

need_packages() {
    local missing="" p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
    done
    [ -z "$missing" ] && return 0
    echo "Installing:$missing"
    [ "$(id -u)" -eq 0 ] && sudo="" || sudo=sudo
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing >/dev/null
}

tools/install_packages.sh build run xvfb
need_packages chromium libxdamage-dev libxtst-dev dbus-daemon pulseaudio pulseaudio-utils x11-utils

echo "Building the program and the benchmark tools..."
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DANAIS_TESTS=OFF >/dev/null
cmake --build "$build" -j8 --target anais disc_folder >/dev/null
tools_dir=$build/bench-tools
mkdir -p "$tools_dir"
warnings="-Wall -Wextra -Wpedantic -Wshadow -Wconversion"
gcc -std=c11 -O2 $warnings tools/bench/watch.c -o "$tools_dir/bench_watch" -lXdamage -lXtst -lX11 -lpthread
# shellcheck disable=SC2046
gcc -std=c11 -O2 $warnings tools/bench/bare_view.c -o "$tools_dir/bare_view" \
    $(pkg-config --cflags --libs gtk+-3.0 webkit2gtk-4.1)
watch=$tools_dir/bench_watch

# ---- the private desktop

work=$(mktemp -d /tmp/anais-bench.XXXXXX)
pids=()
cleanup() {
    local p
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        p=${pids[i]}
        kill "$p" 2>/dev/null && wait "$p" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/home" "$work/runtime" "$work/logs" "$work/out"
chmod 700 "$work/runtime"
for v in WAYLAND_DISPLAY XAUTHORITY PULSE_SERVER PULSE_SINK SESSION_MANAGER GDK_BACKEND \
    XDG_SESSION_TYPE XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP; do
    unset "$v"
done
export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/home/.config \
    XDG_CACHE_HOME=$work/home/.cache XDG_DATA_HOME=$work/home/.local/share

# Reads the one line a daemon writes to the pipe it was given.
read_line() {
    local fifo=$1 what=$2 line=""
    if ! read -r -t 20 line <"$fifo" || [ -z "$line" ]; then
        echo "$what did not start; logs in $work/logs" >&2
        exit 1
    fi
    echo "$line"
}

cat >"$work/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$work/runtime/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
mkfifo "$work/fifo"
dbus-daemon --config-file="$work/bus.conf" --nofork --nopidfile --print-address=3 \
    3>"$work/fifo" >"$work/logs/dbus.log" 2>&1 &
pids+=($!)
DBUS_SESSION_BUS_ADDRESS=$(read_line "$work/fifo" dbus-daemon)
export DBUS_SESSION_BUS_ADDRESS

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/fifo" >"$work/logs/xvfb.log" 2>&1 &
pids+=($!)
DISPLAY=:$(read_line "$work/fifo" Xvfb)
export DISPLAY

openbox --sm-disable >"$work/logs/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
done

(unset DISPLAY; exec pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
    -L "module-native-protocol-unix socket=$work/runtime/pulse.sock auth-anonymous=1" \
    -L "module-null-sink sink_name=bench_null norewinds=1") >"$work/logs/pulseaudio.log" 2>&1 &
pids+=($!)
export PULSE_SERVER=unix:$work/runtime/pulse.sock
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl set-default-sink bench_null >/dev/null 2>&1 || true

# ---- where to look (screen coordinates: the main window lies at (117, 88), the viewer
# at (152, 263) and its browser at (-2, -2), so page pixel (100, 24) is at (250, 285))

hex() { convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- | sed -n 's/.*#\([0-9A-Fa-f]\{6\}\).*/\1/p'; }
background=$(hex resources/pictures/fundo.jpg 600 20)     # client (600, 20): header, no button
main_point=717,108
page_point=250,285
bare_point=252,287                                        # the bare window has no offset
index=C0392B livros=2E8B3E ficha=B03A78 zaplo=6B3FA0
home=$disc/html/index.htm
targets=(--target 432,240:$livros --target 576,240:$ficha --target 895,650:$zaplo --target 190,240:$index)
chromium_flags=(--no-first-run --disable-background-networking --disable-component-update --disable-sync
    --window-size=731,403 --window-position=152,263)
[ "$(id -u)" -eq 0 ] && chromium_flags+=(--no-sandbox)

# ---- the subjects: run_<subject> KIND N [extra watcher options]

run_program() {
    local out=$work/out/program-$1-$2.txt
    shift 2
    (cd "$disc" && "$watch" --tolerance 8 --map mainmap:fPrinc --map viewmap:html_form \
        --colour main:$main_point:$background --colour page:$page_point:$index \
        --check $page_point --track html_form "${targets[@]}" "$@" -- ./anais) \
        >"$out" 2>>"$work/logs/program.log" || true
}

run_bare() {
    local out=$work/out/bare-$1-$2.txt
    shift 2
    "$watch" --map viewmap:bare_view --colour page:$bare_point:$index "$@" -- \
        "$tools_dir/bare_view" "$home" 152 263 731 403 >"$out" 2>>"$work/logs/bare.log" || true
}

run_chromium() {
    local out=$work/out/chromium-$1-$2.txt profile
    shift 2
    profile=$(mktemp -d "$work/chromium.XXXXXX")
    # The page band is looked for along a screen column: Chromium draws its own title bar.
    "$watch" --map viewmap:hromium --colour page:250,0,1,768:$index "$@" -- \
        chromium --app="file://$home" --user-data-dir="$profile" "${chromium_flags[@]}" \
        >"$out" 2>>"$work/logs/chromium.log" || true
    rm -rf "$profile"
}

started=$(date +%s)
echo "Load before: $(cut -d' ' -f1-3 /proc/loadavg)  ($(nproc) CPUs)"
echo "Warming up..."
run_program warm 0 --settle 500
run_bare warm 0 --settle 500
run_chromium warm 0 --settle 500

echo "Start-up and switch runs ($RUNS of each, $SWITCHES switches per program run)..."
for n in $(seq "$RUNS"); do
    run_program time "$n" --settle 1000 --switches "$SWITCHES" --pause "$PAUSE_MS"
    run_bare time "$n"
    run_chromium time "$n"
done

echo "Memory runs ($MEM_RUNS of each, PSS sampled every 20 ms)..."
for n in $(seq "$MEM_RUNS"); do
    run_program mem "$n" --sample 20 --settle 2000
    run_bare mem "$n" --sample 20 --settle 2000
    run_chromium mem "$n" --sample 20 --settle 2000
done

echo "$LEAK_SWITCHES switches in a row..."
marks=50
for m in 250 500 750 "$LEAK_SWITCHES"; do [ "$m" -gt "${marks##*,}" ] && [ "$m" -le "$LEAK_SWITCHES" ] && marks=$marks,$m; done
run_program leak 1 --settle 2000 --switches "$LEAK_SWITCHES" --mem-at $marks
echo "Load after: $(cut -d' ' -f1-3 /proc/loadavg); took $(($(date +%s) - started)) s"

# ---- figures

# Prints median, minimum and maximum of the numbers on stdin ("-" when there are none).
stats() {
    sort -g | awk '{v[NR] = $1} END {
        if (NR == 0) { print "-"; exit }
        m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "%.0f (%.0f..%.0f)\n", m, v[1], v[NR] }'
}
median() { stats | cut -d' ' -f1; }
# field LINE-KEY-REGEX FIELD-NUMBER FILES...: the field of the matching lines.
field() {
    local key=$1 n=$2
    shift 2
    [ $# -gt 0 ] || return 0
    cat "$@" 2>/dev/null | awk -v k="$key" -v n="$n" '$0 ~ k && $n >= 0 {print $n}'
}
mib() { awk '{printf "%.0f\n", $1 / 1024}'; }
files() { ls "$work"/out/"$1"-"$2"-*.txt 2>/dev/null; }

t() { field "^t $2 " 3 $(files "$1" time) | stats; }
mem() { field "^$2" "$3" $(files "$1" mem) | mib | stats; }
procs() { field "^mem settled" 4 $(files "$1" mem) | median; }

sw_page=$(field "^switch " 6 $(files program time) | stats)
sw_unmap=$(field "^switch " 8 $(files program time) | stats)
sw_map=$(field "^switch " 10 $(files program time) | stats)
sw_count=$(field "^switch " 6 $(files program time) | wc -l)
leak_page=$(field "^switch " 6 $(files program leak) | stats)
leak_count=$(field "^switch " 6 $(files program leak) | wc -l)
errors=$(grep -h "^error" "$work"/out/*.txt 2>/dev/null | sort | uniq -c || true)

bare_page=$(t bare page | cut -d' ' -f1)
bare_peak=$(mem bare "peak" 3 | cut -d' ' -f1)
prog_peak=$(mem program "peak" 3 | cut -d' ' -f1)
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a + 0 > 0 && b + 0 > 0) printf "%.2f x\n", a / b; else print "-" }'; }

leak_file=$(files program leak)
leak_at() { awk -v tag="after$1" '$1 == "mem" && $2 == tag {print $'"$2"'}' "$leak_file" | mib; }
leak_pss50=$(leak_at 50 10)
leak_pssN=$(leak_at "$LEAK_SWITCHES" 10)
leak_rss50=$(leak_at 50 8)
leak_rssN=$(leak_at "$LEAK_SWITCHES" 8)

echo
echo "Medians (minimum..maximum); times in ms from process start, memory in MiB summed over"
echo "the subject and all its processes. $RUNS start-up runs and $MEM_RUNS memory runs per subject."
echo
fmt="%-44s %-18s %-18s %-18s %s\n"
printf "$fmt" "figure" "program" "bare WebKit" "Chromium" "goal"
printf "$fmt" "--------------------------------------------" "------------------" "------------------" \
    "------------------" "--------------------"
printf "$fmt" "start -> first window created" "$(t program firstwindow)" "$(t bare firstwindow)" \
    "$(t chromium firstwindow)" ""
printf "$fmt" "start -> main window mapped" "$(t program mainmap)" "-" "-" ""
printf "$fmt" "start -> main window painted (background)" "$(t program main)" "-" "-" "<= 150"
printf "$fmt" "start -> page window mapped" "$(t program viewmap)" "$(t bare viewmap)" "$(t chromium viewmap)" ""
printf "$fmt" "start -> home page painted (band colour)" "$(t program page)" "$(t bare page)" "$(t chromium page)" \
    "<= 1.1 x bare = $(awk -v b="$bare_page" 'BEGIN { if (b + 0 > 0) printf "%.0f", 1.1 * b; else print "-" }')"
printf "$fmt" "section switch: click -> new page painted" "$sw_page" "-" "-" "median <= 80 ($sw_count switches)"
printf "$fmt" "  click -> old viewer unmapped" "$sw_unmap" "-" "-" "(90 ms of it: pressed display)"
printf "$fmt" "  click -> new viewer mapped" "$sw_map" "-" "-" ""
printf "$fmt" "peak PSS, sampled every 20 ms" "$(mem program peak 3)" "$(mem bare peak 3)" "$(mem chromium peak 3)" \
    "<= 1.1 x bare ($(ratio "$prog_peak" "$bare_peak"))"
printf "$fmt" "peak RSS sum, sampled" "$(mem program peak 5)" "$(mem bare peak 5)" "$(mem chromium peak 5)" ""
printf "$fmt" "sum of VmHWM, 2 s after the page" "$(mem program "mem settled" 6)" "$(mem bare "mem settled" 6)" \
    "$(mem chromium "mem settled" 6)" ""
printf "$fmt" "PSS 2 s after the page" "$(mem program "mem settled" 10)" "$(mem bare "mem settled" 10)" \
    "$(mem chromium "mem settled" 10)" ""
printf "$fmt" "processes" "$(procs program)" "$(procs bare)" "$(procs chromium)" ""
printf "$fmt" "$LEAK_SWITCHES switches: PSS after 50 -> after all" "$leak_pss50 -> $leak_pssN" "" "" \
    "within 10 % ($(ratio "$leak_pssN" "$leak_pss50"))"
printf "$fmt" "$LEAK_SWITCHES switches: RSS after 50 -> after all" "$leak_rss50 -> $leak_rssN" "" "" \
    "($(ratio "$leak_rssN" "$leak_rss50"))"
printf "$fmt" "  switch time while driven quickly" "$leak_page" "" "" "($leak_count switches)"
echo
echo "Memory along the $LEAK_SWITCHES switches (PSS, RSS in MiB):"
awk '$1 == "mem" && $2 ~ /^after/ {printf "  %-10s %6.0f %6.0f\n", $2, $10 / 1024, $8 / 1024}' "$leak_file"
echo
echo "Processes of one program memory run, 2 s after the page (KiB):"
awk '$1 == "proc" && $2 == "settled" {printf "  %-16s hwm %7d rss %7d pss %7d\n", $4, $6, $8, $10}' \
    "$(files program mem | head -1)"
if [ -n "$errors" ]; then
    echo
    echo "Runs with problems:"
    echo "$errors"
fi
if [ -n "${BENCH_KEEP:-}" ]; then
    mkdir -p "$BENCH_KEEP" && cp -r "$work/out" "$work/logs" "$BENCH_KEEP/"
    echo "Raw output kept in $BENCH_KEEP"
fi
