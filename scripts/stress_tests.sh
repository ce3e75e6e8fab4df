#!/usr/bin/env bash
# Runs the whole test suite of a build N times while every core of the host is busy with other work
# (stress-ng's processor workers, one a core), to show that no test depends on timing, load or the order
# in which the host schedules threads. On a shared machine run it whole at the lowest priority
# (nice -n 19 scripts/stress_tests.sh ...): the suite and the workers then share the cores evenly. Stops at
# the first run that fails and keeps every run's log in BUILD_DIR/stress-logs; prints "P of N runs passed"
# at the end, and exits 0 only when all N passed.
# usage: scripts/stress_tests.sh BUILD_DIR [RUNS] [CTEST_JOBS] [CTEST_ARGS...]
#   RUNS defaults to 20, CTEST_JOBS to 4; CTEST_ARGS narrow the suite (e.g. -E '^app\.' or -R '^GXPoolTest'),
#   without them every test of the build runs (the app tests' fixtures included).
#   STRESS_WORKERS=K sets the number of stress-ng workers (default: one a core); 0 runs without load, to
#   check the script itself.
set -uo pipefail
usage() {
  echo "usage: scripts/stress_tests.sh BUILD_DIR [RUNS] [CTEST_JOBS] [CTEST_ARGS...]" >&2
  exit 2
}
[ $# -ge 1 ] || usage
build=$1
runs=${2:-20}
jobs=${3:-4}
shift $(($# < 3 ? $# : 3))
workers=${STRESS_WORKERS:-$(nproc)}
for n in "$runs" "$jobs" "$workers"; do
  [[ "$n" =~ ^[0-9]+$ ]] || { echo "not a whole number: '$n'" >&2; usage; }
done
[ "$runs" -ge 1 ] && [ "$jobs" -ge 1 ] || { echo "RUNS and CTEST_JOBS must be at least 1" >&2; usage; }
[ -f "$build/CTestTestfile.cmake" ] || { echo "$build is not a configured build directory" >&2; exit 2; }
build=$(cd "$build" && pwd)
logs="$build/stress-logs"
rm -rf "$logs"
mkdir -p "$logs"

stress=
if [ "$workers" -gt 0 ]; then
  command -v stress-ng >/dev/null || { echo "stress-ng is missing (scripts/packages.sh installs it)" >&2; exit 2; }
  stress-ng --cpu "$workers" --cpu-method all --quiet &
  stress=$!
  trap 'kill "$stress" 2>/dev/null; wait "$stress" 2>/dev/null' EXIT
  sleep 1
  kill -0 "$stress" 2>/dev/null || { echo "stress-ng did not start" >&2; exit 2; }
  echo "load: $workers stress-ng workers on $(nproc) cores"
else
  echo "load: none (STRESS_WORKERS=0)"
fi

# One run of the suite, its output in $1; true when every test passed. ctest starts a test that asks for
# several processors (the program's tests) only when that many are free at once, so one ctest for the whole
# suite starts them only once the short tests are nearly done, and a run lasts as long as both in turn.
# Without CTEST_ARGS the program's tests and the rest therefore run as two ctests side by side, each with
# CTEST_JOBS jobs.
run_suite() {
  local log=$1
  shift
  if [ $# -gt 0 ]; then
    (cd "$build" && ctest -j "$jobs" --output-on-failure "$@") > "$log" 2>&1 &&
      grep -q 'tests passed, 0 tests failed' "$log"
    return
  fi
  (cd "$build" && ctest -j "$jobs" --output-on-failure -R '^app\.') > "$log.program" 2>&1 &
  local program=$!
  (cd "$build" && ctest -j "$jobs" --output-on-failure -E '^app\.') > "$log.rest" 2>&1
  local rest=$?
  wait "$program"
  local status=$?
  cat "$log.rest" "$log.program" > "$log" && rm -f "$log.rest" "$log.program"
  [ "$rest" -eq 0 ] && [ "$status" -eq 0 ] && [ "$(grep -c 'tests passed, 0 tests failed' "$log")" -eq 2 ]
}

passed=0
for ((run = 1; run <= runs; ++run)); do
  log="$logs/run-$run.log"
  start=$SECONDS
  if run_suite "$log" "$@"; then
    passed=$((passed + 1))
    tests=$(grep -o 'tests failed out of [0-9]*' "$log" | grep -o '[0-9]*$' | awk '{s += $1} END {print s}')
    echo "run $run: passed in $((SECONDS - start)) s ($tests tests)"
  else
    echo "run $run: FAILED after $((SECONDS - start)) s, see $log"
    grep -E '^\s*[0-9]+ - |No tests were found|\*\*\*' "$log" | tail -20
    break
  fi
done
echo "$passed of $runs runs passed"
[ "$passed" -eq "$runs" ]
