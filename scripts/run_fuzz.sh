#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build (-DTAVELIN_FUZZ=ON) for a few seconds from its seed corpus,
# several at a time. Each target runs with a fixed random seed, so a run tries the same inputs in the same
# order on every machine; a slower machine only stops earlier in that sequence, so a run that passed here
# for longer passes there too. New inputs go to a scratch folder, never into fuzz/corpus. A target that finds a
# crash, a leak or undefined behaviour fails the run; its reproducer is kept in the scratch folder.
# usage: scripts/run_fuzz.sh BUILD_DIR [SECONDS] [JOBS]
set -uo pipefail
build=${1:?build directory}
seconds=${2:-5}
jobs=${3:-$(nproc)}
root=$(cd "$(dirname "$0")/.." && pwd)
scratch="$build/fuzz-scratch"
rm -rf "$scratch"
mkdir -p "$scratch"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

run_one() {
  local name=$1 folder=$2
  local exe="$build/$folder/$name" out="$scratch/$name"
  mkdir -p "$out/new"
  if "$exe" -seed="${FUZZ_SEED:-1}" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=20 -print_final_stats=1 -artifact_prefix="$out/" \
       "$out/new" "$root/fuzz/corpus/$name" > "$out/log" 2>&1; then
    echo "fuzz $name: $(grep -o 'stat::number_of_executed_units: [0-9]*' "$out/log" | awk '{print $2}') runs"
  else
    echo "fuzz $name: FAILED"
    tail -40 "$out/log"
    return 1
  fi
}
export -f run_one
export build scratch seconds root FUZZ_SEED

# Each fuzz target as "name folder" (the folder below the build directory), from the build's target list.
awk '$1 == "fuzz" { print $2, $3 }' "$build/tavelin_targets.txt" |
  xargs -P "$jobs" -n 2 bash -c 'run_one "$0" "$1"'
