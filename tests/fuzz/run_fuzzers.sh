#!/bin/sh
# Runs every fuzzer of a fuzz build for a while: run_fuzzers.sh BUILD_FUZZ_DIR SECONDS.
# Each keeps its corpus in BUILD_FUZZ_DIR/corpus/NAME and its log in NAME.log; a
# crash fails the run, with the input that caused it left as NAME-crash-*.
set -eu
dir=$1
seconds=$2
found=0
failed=0
for fuzzer in "$dir"/fuzz_*; do
  [ -f "$fuzzer" ] && [ -x "$fuzzer" ] || continue
  found=1
  name=$(basename "$fuzzer")
  mkdir -p "$dir/corpus/$name"
  echo "-- $name, $seconds s"
  if "$fuzzer" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$dir/$name-" \
      "$dir/corpus/$name" >"$dir/$name.log" 2>&1; then
    grep -E '^(Done|stat::number_of_executed_units)' "$dir/$name.log" || true
  else
    failed=1
    tail -n 40 "$dir/$name.log"
  fi
done
[ "$found" = 1 ] || { echo "no fuzzers in $dir" >&2; exit 1; }
exit "$failed"
