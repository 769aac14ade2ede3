#!/bin/sh
# Runs every fuzzer of a fuzz build for a while: run_fuzzers.sh BUILD_FUZZ_DIR SECONDS.
# Each keeps its corpus in BUILD_FUZZ_DIR/corpus/NAME; a crash fails the run.
set -eu
dir=$1
seconds=$2
found=0
for fuzzer in "$dir"/fuzz_*; do
  [ -x "$fuzzer" ] && [ -f "$fuzzer" ] || continue
  found=1
  name=$(basename "$fuzzer")
  mkdir -p "$dir/corpus/$name"
  echo "-- $name, $seconds s"
  "$fuzzer" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$dir/$name-" "$dir/corpus/$name" 2>&1 | tail -n 12
done
[ "$found" = 1 ] || { echo "no fuzzers in $dir" >&2; exit 1; }
