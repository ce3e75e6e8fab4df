#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer, runs every test.
set -euo pipefail
cd "$(dirname "$0")"
source ./scripts/packages.sh
tavelin_install_packages

jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVELIN_SANITIZE=ON
cmake --build build -j "$jobs"

# The other three builds go on beside the tests, at the lowest priority, so that they take only the cores
# the tests leave (the long app tests run alone at the end): the optimised program that ./run.sh runs and
# the tests without the sanitizers (optimisers warn differently with and without them), the fuzz targets
# built with clang and libFuzzer, and the program with coverage counters.
side_log=build/side_builds.log
(
  set -e
  renice -n 19 -p "$BASHPID" >/dev/null
  cmake -S . -B build-run -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVELIN_SANITIZE=OFF -DTAVELIN_TESTS=ON
  cmake --build build-run -j "$jobs"
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVELIN_FUZZ=ON \
    -DTAVELIN_SANITIZE=ON
  cmake --build build-fuzz -j "$jobs"
  scripts/coverage.sh --build-only "$jobs"
) </dev/null >"$side_log" 2>&1 &
side=$!

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
tests=0
ctest --test-dir build --output-on-failure -j "$jobs" || tests=$?
built=0
wait "$side" || built=$?
if [ "$built" != 0 ]; then
  tail -50 "$side_log"
  echo "test.sh: a build beside the tests failed (all of it in $side_log)"
fi
[ "$tests" = 0 ] && [ "$built" = 0 ] || exit 1

# The optimised program runs on a demo disc of its own build (the sanitised build's module cannot load into
# it) and must start.
mkdir -p build-run/disc
build-run/demo/make_demo_disc "$PWD/build-run/disc"
TAVELIN_DISC="$PWD/build-run/disc" TAVELIN_FRAMES=1 build-run/app/tavelin

# The fuzz targets each run for a few seconds from their seed corpus.
scripts/run_fuzz.sh build-fuzz 3 "$jobs"

# What the game's own runs execute: the table by library and the check of the unreached functions.
scripts/coverage.sh "$jobs"
