#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer, runs every test.
set -euo pipefail
cd "$(dirname "$0")"
source ./scripts/packages.sh
tavelin_install_packages

jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVELIN_SANITIZE=ON
cmake --build build -j "$jobs"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir build --output-on-failure -j "$jobs"

# The optimised program that ./run.sh runs must build and start too, and the tests must build without the
# sanitizers (optimisers warn differently with and without them).
cmake -S . -B build-run -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVELIN_SANITIZE=OFF -DTAVELIN_TESTS=ON
cmake --build build-run -j "$jobs"
# It runs on a demo disc of its own build: the sanitised build's module cannot load into it.
mkdir -p build-run/disc
build-run/demo/make_demo_disc "$PWD/build-run/disc"
TAVELIN_DISC="$PWD/build-run/disc" TAVELIN_FRAMES=1 build-run/app/tavelin

# The fuzz targets, built with clang and libFuzzer, each run for a few seconds from its seed corpus.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVELIN_FUZZ=ON \
  -DTAVELIN_SANITIZE=ON
cmake --build build-fuzz -j "$jobs"
scripts/run_fuzz.sh build-fuzz 3 "$jobs"

# What the game's own runs execute: the table by library and the check of the unreached functions.
scripts/coverage.sh "$jobs"
