#!/usr/bin/env bash
# Runs the whole test suite of a build N times while every core of the host is busy with other work
# (stress-ng's processor workers, one a core), to show that no test depends on timing, load or the order
# in which the host schedules threads. On a shared machine run it whole at the lowest priority
# (nice -n 19 scripts/stress_tests.sh ...): the suite and the workers then share the cores evenly. Stops at the first run that fails and keeps its
# log; prints "N of N runs passed" at the end.
# usage: scripts/stress_tests.sh BUILD_DIR [RUNS] [CTEST_JOBS] [CTEST_ARGS...]
# (CTEST_ARGS narrow the suite, e.g. -E '^app\.' or -R '^GXPoolTest')
set -uo pipefail
build=${1:?build directory}
runs=${2:-20}
jobs=${3:-4}
shift $(($# < 3 ? $# : 3))
command -v stress-ng >/dev/null || { echo "stress-ng is missing (scripts/packages.sh installs it)" >&2; exit 2; }
[ -f "$build/CTestTestfile.cmake" ] || { echo "$build is not a configured build directory" >&2; exit 2; }
logs="$build/stress-logs"
mkdir -p "$logs"

stress-ng --cpu "$(nproc)" --cpu-method all --quiet &
stress=$!
trap 'kill "$stress" 2>/dev/null; wait "$stress" 2>/dev/null' EXIT

passed=0
for ((run = 1; run <= runs; ++run)); do
  log="$logs/run-$run.log"
  if (cd "$build" && ctest -j "$jobs" --output-on-failure "$@") > "$log" 2>&1; then
    passed=$((passed + 1))
    echo "run $run: passed ($(grep -o 'tests passed, .*' "$log" | head -1 || true))"
  else
    echo "run $run: FAILED, see $log"
    grep -E '^\s*[0-9]+ - |Failed|\*\*\*' "$log" | tail -20
    break
  fi
done
echo "$passed of $runs runs passed"
[ "$passed" -eq "$runs" ]
