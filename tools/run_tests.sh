#!/bin/sh
# Builds everything and runs every test: the logic tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, a short run of each fuzzer, the Windows executable with
# its logic tests under Wine, then the whole suite (logic and end-to-end tests of the
# real program under Xvfb) on the normal build, and the disc's executables on Debian 11,
# 12 and 13 roots and the ARM one on a Debian 11 arm64 root through qemu-user (made once
# in build-disc/roots, about 5.1 GiB; about five minutes),
# with the kit made from those executables and a disc made from it in a root that has
# no compiler. At the end it says how many tests were skipped (a missing tool, no root) and why.
set -eu
cd "$(dirname "$0")/.."
jobs=$(nproc)
# Every build of the disc's executables (the disc maker's test, the portability part)
# builds against the same Debian 11 roots, made once.
ANAIS_SYSROOTS=$PWD/build-disc
export ANAIS_SYSROOTS

# The Python tests' runner (tests/harness/run.py) adds each skip to this file.
ANAIS_SKIPS=$(mktemp)
export ANAIS_SKIPS
skipped() {
    echo "== skipped: $(wc -l <"$ANAIS_SKIPS")"
    sed 's/^[^:]*: //' "$ANAIS_SKIPS" | sort | uniq -c
    rm -f "$ANAIS_SKIPS"
}
trap skipped EXIT

# Python tests run outside ctest: the runner's status 77 says that some were skipped.
python_tests() {
    status=0
    "$@" || status=$?
    [ "$status" -eq 0 ] || [ "$status" -eq 77 ] || exit "$status"
}

tools/install_packages.sh build run test windows portable

echo "== logic tests under ASan and UBSan"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DANAIS_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$jobs" >/dev/null
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan -L unit -j"$jobs" --output-on-failure

echo "== fuzzers"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DANAIS_FUZZ=ON -DANAIS_TESTS=ON >/dev/null
cmake --build build-fuzz -j"$jobs" --target fuzzers >/dev/null
tests/fuzz/run_fuzzers.sh build-fuzz/tests/fuzz "${FUZZ_SECONDS:-30}"

echo "== Windows: the executable and the logic tests under Wine"
windows_start=$(date +%s)
tools/build_windows.sh build-win
cmake --build build-win -j"$jobs" >/dev/null
# A fresh Wine prefix for this run: the first test makes it.
tools/windows/wine_run.sh --stop "$PWD/build-win/wine-session"
# Under load Wine now and then crashes a test program at its exit, after the test has
# passed (seen once in many runs); such a test is run once more.
ctest --test-dir build-win -j4 --repeat until-pass:2 --output-on-failure
echo "== Windows: the executable under Wine"
python_tests env ANAIS_WIN_DISC="$PWD/build-win/disc" PYTHONPATH="$PWD/tests:$PWD/disctools" \
    timeout 1800 python3 -m harness.run discover -s tests/wine
echo "Windows part: $(( $(date +%s) - windows_start )) s"

echo "== whole suite"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DANAIS_TESTS=ON >/dev/null
cmake --build build -j"$jobs" >/dev/null
ctest --test-dir build -j4 --output-on-failure

echo "== the disc's executables on Debian 11, 12 and 13, and on Debian 11 for arm64"
portability_start=$(date +%s)
tools/build_disc_program.sh build-disc
# The kit, with the same Linux executable; its test makes a disc from it in a root.
tools/make_kit.sh --linux build-disc build-kit
python_tests env ANAIS_DISC="$PWD/build-disc/release/disc" ANAIS_ROOTS="$PWD/build-disc/roots" \
    PYTHONPATH="$PWD/tests:$PWD/disctools" ANAIS_KIT="$PWD/dist/anais-kit.tar.gz" \
    timeout "${PORTABILITY_SECONDS:-1500}" python3 -m harness.run discover -s tests/portability
echo "Portability part: $(( $(date +%s) - portability_start )) s"
