#!/usr/bin/env bash
# Builds the engine optimised and runs it on the demo disc that the build makes.
set -euo pipefail
cd "$(dirname "$0")"
source ./scripts/packages.sh
tavelin_install_packages

cmake -S . -B build-run -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVELIN_TESTS=OFF
cmake --build build-run -j "$(nproc)"
# The optimised build's own disc: the sanitised build (./test.sh) writes build/disc with a module that
# only its own program can load.
disc="$PWD/build-run/disc"
mkdir -p "$disc"
if [ -x build-run/demo/make_demo_disc ]; then build-run/demo/make_demo_disc "$disc"; fi
export TAVELIN_DISC=${TAVELIN_DISC:-$disc}
exec build-run/app/tavelin "$@"
