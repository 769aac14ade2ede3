#!/bin/bash
# Times the program on the sample disc in the test harness's private desktop (Xvfb 1024x768x24,
# openbox, a bare session bus, a sound server on a null sink) beside references measured in the
# same run: a bare GTK 3 window painting the main window's background picture (no WebKit
# linked), a bare GTK window holding one WebKit view on the same home page with the
# program's web settings, and Chromium in app mode on it. Prints figures only; nothing is
# asserted.
#
#   tools/bench_desktop.sh    RUNS, MEM_RUNS, SWITCHES, LEAK_SWITCHES and PAUSE_MS in the
#                             environment change the amounts; BENCH_KEEP=DIR keeps the raw
#                             output of every run there. PROGRAM_DISC=DIR times the program
#                             of that disc folder (e.g. tools/build_disc_program.sh's) instead
#                             of a build of its own; BEFORE_DISC=DIR adds another disc
#                             folder's program, as "before", to the same run. SCALE=2
#                             runs every subject at a device scale of 2 (GDK_SCALE, Chromium's
#                             device scale factor) on a screen of twice the size.
#
# Times come from bench_watch (tools/bench/watch.c): it starts each subject itself,
# takes X map events and looks at screen pixels after every damage report, and sends
# the clicks through XTest. Memory is summed over the subject and all its descendants.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

RUNS=${RUNS:-7}
MEM_RUNS=${MEM_RUNS:-3}
SWITCHES=${SWITCHES:-12}
LEAK_SWITCHES=${LEAK_SWITCHES:-1000}
PAUSE_MS=${PAUSE_MS:-150}
SCALE=${SCALE:-1}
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

tools_dir=$build/bench-tools
watch=$tools_dir/bench_watch
if [ -z "${BENCH_DESKTOP:-}" ]; then
    tools/install_packages.sh build run xvfb
    need_packages chromium libxdamage-dev libxtst-dev pulseaudio pulseaudio-utils

    echo "Building the program and the benchmark tools..."
    if [ -z "${PROGRAM_DISC:-}" ]; then
        cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DANAIS_TESTS=OFF >/dev/null
        cmake --build "$build" -j8 --target anais disc_folder >/dev/null
    fi
    mkdir -p "$tools_dir"
    warnings="-Wall -Wextra -Wpedantic -Wshadow -Wconversion"
    gcc -std=c11 -O2 $warnings tools/bench/watch.c -o "$watch" -lXdamage -lXtst -lX11 -lpthread
    # shellcheck disable=SC2046
    gcc -std=c11 -O2 $warnings tools/bench/bare_view.c -o "$tools_dir/bare_view" \
        $(pkg-config --cflags --libs gtk+-3.0 webkit2gtk-4.1)
    # shellcheck disable=SC2046
    gcc -std=c11 -O2 $warnings tools/bench/bare_window.c -o "$tools_dir/bare_window" $(pkg-config --cflags --libs gtk+-3.0)

    # The rest runs again in the test harness's private desktop: Xvfb with its own
    # session bus, openbox and a sound server on a null sink, under a private HOME.
    BENCH_DESKTOP=1 HARNESS_SCREEN=$((1024 * SCALE))x$((768 * SCALE)) PYTHONPATH=$root/tests:$root/disctools \
        exec python3 -m harness.start -- "$0" "$@"
fi
disc=$(realpath "${PROGRAM_DISC:-$disc}")
before_disc=$(realpath "${BEFORE_DISC:-/nonexistent}" 2>/dev/null || true)
[ -n "${BEFORE_DISC:-}" ] || before_disc=""

work=$(mktemp -d /tmp/anais-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/logs" "$work/out"

# ---- where to look (screen coordinates, as the test harness has them from the layouts:
# the main window, the viewer on it, the browser in the viewer and the centres of the
# buttons clicked)

read -r main_x main_y view_x view_y view_width view_height browser < <(python3 -c \
    'from harness import program as p; print(*p.MAIN_WINDOW[:2], *p.VIEWER, p.BROWSER_OFFSET)')
buttons=$(python3 -c '
from harness import program as p
for name, b in p.BUTTONS.items():
    print(name, p.MAIN_WINDOW.x + b.rect.centre[0], p.MAIN_WINDOW.y + b.rect.centre[1])')
hex() { convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- | sed -n 's/.*#\([0-9A-Fa-f]\{6\}\).*/\1/p'; }
# A point of the screen above in device pixels, at the device scale.
at() { echo "$(($1 * SCALE)),$(($2 * SCALE))"; }
# The centre of each button, as at() gives it.
declare -A centre
while read -r name x y; do centre[$name]=$(at "$x" "$y"); done <<<"$buttons"
export GDK_SCALE=$SCALE
background=$(hex resources/pictures/fundo.jpg 600 20)     # client (600, 20): header, no button
main_point=$(at $((main_x + 600)) $((main_y + 20)))
page_point=$(at $((view_x + browser + 100)) $((view_y + browser + 24)))  # page pixel (100, 24)
bare_point=$(at $((view_x + 100)) $((view_y + 24)))       # the bare window has no offset
index=C0392B livros=2E8B3E ficha=B03A78 zaplo=6B3FA0
home=$disc/html/index.htm
targets=(--target "${centre[secao3_btn]}:$livros" --target "${centre[secao4_btn]}:$ficha"
    --target "${centre[trabalhos2_btn]}:$zaplo" --target "${centre[secao1_btn]}:$index")
chromium_flags=(--no-first-run --disable-background-networking --disable-component-update --disable-sync
    "--window-size=$view_width,$view_height" "--window-position=$view_x,$view_y" --force-device-scale-factor="$SCALE")
[ "$(id -u)" -eq 0 ] && chromium_flags+=(--no-sandbox)

# ---- the subjects: run_<subject> KIND N [extra watcher options]; run_program SUBJECT
# DISC KIND N [...] for a program (program, before)

run_program() {
    local out=$work/out/$1-$3-$4.txt from=$2
    shift 4
    (cd "$from" && "$watch" --tolerance 8 --map mainmap:princ --map viewmap:html_frm \
        --colour main:$main_point:$background --colour page:$page_point:$index \
        --check $page_point --track html_frm "${targets[@]}" "$@" -- ./anais) \
        >"$out" 2>>"$work/logs/program.log" || true
}

run_window() {
    local out=$work/out/window-$1-$2.txt
    shift 2
    "$watch" --tolerance 8 --map mainmap:bare_window --colour main:$main_point:$background "$@" -- \
        "$tools_dir/bare_window" "$root/resources/pictures/fundo.jpg" "$main_x" "$main_y" >"$out" 2>>"$work/logs/window.log" || true
}

run_bare() {
    local out=$work/out/bare-$1-$2.txt
    shift 2
    "$watch" --map viewmap:bare_view --colour page:$bare_point:$index "$@" -- \
        "$tools_dir/bare_view" "$home" "$view_x" "$view_y" "$view_width" "$view_height" >"$out" 2>>"$work/logs/bare.log" || true
}

run_chromium() {
    local out=$work/out/chromium-$1-$2.txt profile
    shift 2
    profile=$(mktemp -d "$work/chromium.XXXXXX")
    # The page band is looked for along a screen column: Chromium draws its own title bar.
    # "hromium" is in both its window's name and class.
    "$watch" --map viewmap:hromium --colour page:$(at 250 0),1,$((768 * SCALE)):$index "$@" -- \
        chromium --app="file://$home" --user-data-dir="$profile" "${chromium_flags[@]}" \
        >"$out" 2>>"$work/logs/chromium.log" || true
    rm -rf "$profile"
}

started=$(date +%s)
echo "Load before: $(cut -d' ' -f1-3 /proc/loadavg)  ($(nproc) CPUs)"
echo "Warming up..."
run_program program "$disc" warm 0 --settle 500
[ -z "$before_disc" ] || run_program before "$before_disc" warm 0 --settle 500
run_window warm 0 --settle 500
run_bare warm 0 --settle 500
run_chromium warm 0 --settle 500

echo "Start-up and switch runs ($RUNS of each, $SWITCHES switches per program run)..."
for n in $(seq "$RUNS"); do
    run_program program "$disc" time "$n" --settle 1000 --switches "$SWITCHES" --pause "$PAUSE_MS"
    [ -z "$before_disc" ] || run_program before "$before_disc" time "$n" --settle 1000
    run_window time "$n"
    run_bare time "$n"
    run_chromium time "$n"
done

echo "Memory runs ($MEM_RUNS of each, PSS sampled every 20 ms)..."
for n in $(seq "$MEM_RUNS"); do
    run_program program "$disc" mem "$n" --sample 20 --settle 2000
    run_bare mem "$n" --sample 20 --settle 2000
    run_chromium mem "$n" --sample 20 --settle 2000
done

echo "$LEAK_SWITCHES switches in a row..."
marks=50
for m in 250 500 750 "$LEAK_SWITCHES"; do [ "$m" -gt "${marks##*,}" ] && [ "$m" -le "$LEAK_SWITCHES" ] && marks=$marks,$m; done
run_program program "$disc" leak 1 --settle 2000 --switches "$LEAK_SWITCHES" --mem-at $marks
echo "Load after: $(cut -d' ' -f1-3 /proc/loadavg); took $(($(date +%s) - started)) s"

# ---- figures

# Prints "median (minimum..maximum)" of the numbers on stdin, "-" when there are none.
stats() {
    sort -g | awk '{v[NR] = $1} END {
        if (NR == 0) { print "-"; exit }
        m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "%.0f (%.0f..%.0f)\n", m, v[1], v[NR] }'
}
first() { cut -d' ' -f1; }
# Like cat, but an empty list of files is empty (not standard input).
catf() { [ $# -gt 0 ] && cat "$@" || true; }
# field REGEX N FILES...: field N of the lines that match, when it is not negative.
field() {
    local key=$1 n=$2
    shift 2
    catf "$@" | awk -v k="$key" -v n="$n" '$0 ~ k && $n >= 0 {print $n}'
}
mib() { awk '{printf "%.0f\n", $1 / 1024}'; }
files() { ls "$work"/out/"$1"-"$2"-*.txt 2>/dev/null || true; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a + 0 > 0 && b + 0 > 0) printf "%.2f x", a / b; else printf "-" }'; }

# Lines: "t LABEL MS", "peak pss P rss R anon A", "mem TAG procs N hwm H rss R pss P anon A",
# "switch N target T page MS unmap MS map MS".
t() { field "^t $2 " 3 $(files "$1" time) | stats; }
peak() { field "^peak" "$2" $(files "$1" mem) | mib | stats; }
settled() { field "^mem settled" "$2" $(files "$1" mem) | mib | stats; }
procs() { field "^mem settled" 4 $(files "$1" mem) | stats | first; }
switches() { field "^switch " "$2" $(files program "$1") | stats; }
after_unmap() { catf $(files program time) | awk '$1 == "switch" && $6 >= 0 && $8 >= 0 {print $6 - $8}' | stats; }
count() { catf $(files "$1" "$2") | grep -c "^$3" || true; }

leak_file=$(files program leak)
leak_file=${leak_file:-/dev/null}
leak_at() { awk -v tag="after$1" '$1 == "mem" && $2 == tag {print $'"$2"'}' $leak_file | mib; }
pss50=$(leak_at 50 10) pssN=$(leak_at "$LEAK_SWITCHES" 10)
rss50=$(leak_at 50 8) rssN=$(leak_at "$LEAK_SWITCHES" 8)
anon50=$(leak_at 50 12) anonN=$(leak_at "$LEAK_SWITCHES" 12)
bare_page=$(t bare page | first)

echo
echo "Medians (minimum..maximum). Times in ms from process start; memory in MiB summed over the"
echo "subject and all its processes. PSS splits library pages with every process on the machine that"
echo "maps them, so it moves with whatever else runs; RSS and anonymous RSS do not."
echo "$RUNS start-up runs and $MEM_RUNS memory runs of each subject."
echo
# Start-up, against the bare programs; "before" only with BEFORE_DISC.
sfmt="%-42s %-15s %-15s %-15s %-15s %-15s %s\n"
col=$(printf '%.0s-' $(seq 15))
before() { [ -n "$before_disc" ] && t before "$1" || echo "-"; }
vs() { echo "$(ratio "$(t program "$1" | first)" "$2")$([ -n "$before_disc" ] && echo ", before $(ratio "$(before "$1" | first)" "$2")")"; }
printf "$sfmt" "figure" "program" "before" "bare window" "bare WebKit" "Chromium" "goal"
printf "$sfmt" "$(printf '%.0s-' $(seq 42))" "$col" "$col" "$col" "$col" "$col" "--------------------"
printf "$sfmt" "start -> first window created" "$(t program firstwindow)" "$(before firstwindow)" \
    "$(t window firstwindow)" "$(t bare firstwindow)" "$(t chromium firstwindow)" ""
printf "$sfmt" "start -> main window mapped" "$(t program mainmap)" "$(before mainmap)" "$(t window mainmap)" "" "" ""
printf "$sfmt" "start -> main window painted (background)" "$(t program main)" "$(before main)" "$(t window main)" \
    "" "" "<= 1.25 x bare window ($(vs main "$(t window main | first)"))"
printf "$sfmt" "start -> page window mapped" "$(t program viewmap)" "$(before viewmap)" "" "$(t bare viewmap)" \
    "$(t chromium viewmap)" ""
printf "$sfmt" "start -> home page painted (band colour)" "$(t program page)" "$(before page)" "" "$(t bare page)" \
    "$(t chromium page)" "<= 1.0 x bare WebKit ($(vs page "$bare_page"))"
echo
fmt="%-46s %-17s %-17s %-17s %s\n"
line=$(printf '%.0s-' $(seq 17))
printf "$fmt" "figure" "program" "bare WebKit" "Chromium" "goal"
printf "$fmt" "$(printf '%.0s-' $(seq 46))" "$line" "$line" "$line" "--------------------"
printf "$fmt" "section switch: click -> new page painted" "$(switches time 6)" "" "" \
    "median <= 80 ($(count program time switch) switches)"
printf "$fmt" "  switches slower than 400 ms" "$(catf $(files program time) | awk '$1 == "switch" && $6 > 400' | wc -l)" \
    "" "" ""
printf "$fmt" "  click -> old viewer unmapped" "$(switches time 8)" "" "" "(90 ms pressed display first)"
printf "$fmt" "  click -> new viewer mapped" "$(switches time 10)" "" "" ""
printf "$fmt" "  old viewer unmapped -> new page painted" "$(after_unmap)" "" "" ""
printf "$fmt" "peak PSS, sampled every 20 ms" "$(peak program 3)" "$(peak bare 3)" "$(peak chromium 3)" \
    "<= 1.1 x bare ($(ratio "$(peak program 3 | first)" "$(peak bare 3 | first)"))"
printf "$fmt" "peak anonymous RSS, sampled" "$(peak program 7)" "$(peak bare 7)" "$(peak chromium 7)" \
    "($(ratio "$(peak program 7 | first)" "$(peak bare 7 | first)"))"
printf "$fmt" "peak RSS sum, sampled" "$(peak program 5)" "$(peak bare 5)" "$(peak chromium 5)" \
    "($(ratio "$(peak program 5 | first)" "$(peak bare 5 | first)"))"
printf "$fmt" "sum of VmHWM, 2 s after the page" "$(settled program 6)" "$(settled bare 6)" "$(settled chromium 6)" ""
printf "$fmt" "PSS 2 s after the page" "$(settled program 10)" "$(settled bare 10)" "$(settled chromium 10)" ""
printf "$fmt" "processes" "$(procs program)" "$(procs bare)" "$(procs chromium)" ""
printf "$fmt" "$LEAK_SWITCHES switches: RSS after 50 -> after all" "$rss50 -> $rssN" "" "" \
    "within 10 % ($(ratio "$rssN" "$rss50"))"
printf "$fmt" "$LEAK_SWITCHES switches: anon RSS after 50 -> all" "$anon50 -> $anonN" "" "" \
    "($(ratio "$anonN" "$anon50"))"
printf "$fmt" "$LEAK_SWITCHES switches: PSS after 50 -> after all" "$pss50 -> $pssN" "" "" "($(ratio "$pssN" "$pss50"))"
printf "$fmt" "  switch time while driven quickly" "$(switches leak 6)" "" "" "($(count program leak switch) switches)"
echo
echo "Memory along the $LEAK_SWITCHES switches (MiB):"
awk '$1 == "mem" && $2 ~ /^(settled|after)/ {printf "  %-10s PSS %5.0f  anon %5.0f  RSS %5.0f  ", $2, $10 / 1024, $12 / 1024, $8 / 1024; sep = ""}
     $1 == "proc" {r[$2] = r[$2] sprintf("%s%s %.0f", length(r[$2]) ? ", " : "", $4, $8 / 1024)}
     $1 == "mem" {print "(RSS: " r[$2] ")"}' $leak_file
echo
echo "Processes of one memory run, 2 s after the page (MiB: RSS, PSS, anonymous RSS):"
for s in program bare chromium; do
    awk -v s=$s '$1 == "proc" && $2 == "settled" {printf "  %-9s %-16s %5.0f %5.0f %5.0f\n", s, $4, $8 / 1024, $10 / 1024, $12 / 1024}' \
        "$(files $s mem | head -1)" 2>/dev/null || true
done
problems=$(grep -h "^error" "$work"/out/*.txt 2>/dev/null | sort | uniq -c || true)
if [ -n "$problems" ]; then
    echo
    echo "Runs with problems:"
    echo "$problems"
fi
if [ -n "${BENCH_KEEP:-}" ]; then
    mkdir -p "$BENCH_KEEP" && cp -r "$work/out" "$work/logs" "$BENCH_KEEP/"
    echo "Raw output kept in $BENCH_KEEP"
fi
