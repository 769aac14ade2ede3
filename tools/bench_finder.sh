#!/usr/bin/env bash
# The file finder's worst case (whole tree, no match, subfolders on) against
# `find -iname` and `fdfind` on a generated tree of about 1,000,000 entries, warm
# cache, best of RUNS. Prints the figures side by side; asserts nothing.
#   tools/bench_finder.sh
# BENCH: a bench_finder already built (else it is built in BUILD, Release);
# RUNS: runs per tool; TREE: an existing tree to reuse; KEEP_TREE=1: keep the new tree.
set -euo pipefail

SOURCE=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$SOURCE/build-bench-finder}
RUNS=${RUNS:-3}
MASK=winword.exe

if ! command -v fdfind >/dev/null; then
  apt-get install -y fd-find >/dev/null
fi

if [[ -z ${BENCH:-} ]]; then
  cmake -S "$SOURCE" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DANAIS_TESTS=OFF -DANAIS_BENCH=ON >/dev/null
  cmake --build "$BUILD" --target bench_finder -j"$(nproc)" >/dev/null
  BENCH=$(find "$BUILD" -type f -name bench_finder -perm -u+x | head -n1)
fi

if [[ -n ${TREE:-} ]]; then
  GENERATE=""
else
  GENERATE=1
  TREE=$(mktemp -d "${TMPDIR:-/tmp}/finder-bench-XXXXXX")
  if [[ -z ${KEEP_TREE:-} ]]; then trap 'rm -rf "$TREE"' EXIT; fi
fi

# About 60,000 folders up to 8 deep, 20 of them with 10,000 files, the other files
# spread over the rest; names of several kinds, a few hidden files, no winword.exe.
[[ -z $GENERATE ]] || python3 - "$TREE" <<'PY'
import os, random, sys
root = sys.argv[1]
random.seed(20240611)
folders, depth = [root], {root: 0}
for i in range(60000):
    parent = random.choice(folders)
    while depth[parent] >= 8:
        parent = random.choice(folders)
    path = os.path.join(parent, "Pasta %d" % i if i % 7 == 0 else "d%05d" % i)
    os.mkdir(path)
    folders.append(path)
    depth[path] = depth[parent] + 1
exts = [".txt", ".doc", ".htm", ".jpg", ".exe", ".DLL", ""]
big = set(random.sample(range(1, len(folders)), 20))
remaining = 1000000 - len(folders) - 20 * 10000
for n, folder in enumerate(folders):
    count = 10000 if n in big else 0
    fd = os.open(folder, os.O_RDONLY | os.O_DIRECTORY)
    for j in range(count):
        os.close(os.open("f%05d%s" % (j, exts[j % len(exts)]), os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=fd))
    os.close(fd)
for k in range(remaining):
    folder = random.choice(folders)
    name = ("." if k % 100 == 0 else "") + "arquivo_%d%s" % (k, random.choice(exts))
    os.close(os.open(os.path.join(folder, name), os.O_WRONLY | os.O_CREAT, 0o644))
PY

ENTRIES=$(( $(find "$TREE" | wc -l) - 1 ))
FOLDERS=$(( $(find "$TREE" -type d | wc -l) - 1 ))

# Best wall-clock seconds of RUNS runs of a command, after one warming run.
best_of() {
  "$@" >/dev/null
  local best="" start end took
  for ((i = 0; i < RUNS; i++)); do
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    took=$(( end - start ))
    if [[ -z $best || $took -lt $best ]]; then best=$took; fi
  done
  awk -v ns="$best" 'BEGIN { printf "%.3f", ns / 1e9 }'
}

FIND=$(best_of find "$TREE" -iname "$MASK")
FD1=$(best_of fdfind -HI -j1 -i -g "$MASK" "$TREE")
FDN=$(best_of fdfind -HI -i -g "$MASK" "$TREE")
"$BENCH" "$TREE" "$MASK" 1 >/dev/null
read -r FINDER MATCHES < <("$BENCH" "$TREE" "$MASK" "$RUNS")

ratio() { awk -v a="$1" -v b="$FIND" 'BEGIN { printf "%.2f", a / b }'; }
echo "tree: $ENTRIES entries, $FOLDERS folders, warm cache, best of $RUNS"
printf '%-34s %8s %10s\n' "search for $MASK" "seconds" "x find"
printf '%-34s %8s %10s\n' "find -iname" "$FIND" "$(ratio "$FIND")"
printf '%-34s %8s %10s\n' "fdfind -HI -j1" "$FD1" "$(ratio "$FD1")"
printf '%-34s %8s %10s\n' "fdfind -HI (all threads)" "$FDN" "$(ratio "$FDN")"
printf '%-34s %8s %10s\n' "TFindFile (matches: $MATCHES)" "$FINDER" "$(ratio "$FINDER")"
