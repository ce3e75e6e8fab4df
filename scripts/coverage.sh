#!/usr/bin/env bash
# What the game's own runs execute: builds the program with gcov's counters (build-cov, no sanitizers),
# makes the demo disc, resets the counters, plays the game as a player would (the good, bad and four-player
# dances, a save and its load, the standby trace, the menu in every language, HOME and each of its
# choices, a visit to the gallery of effects, its rooms and its puppet theatre, two to the practice room,
# one to the jukebox and one to the screening room), then writes an HTML report
# (build-cov/coverage/html/index.html), a table of the functions and lines executed by library and the
# list of library functions no run executes (build-cov/coverage/unreached.txt). Each
# unreached function must be named in tests/app/unreached.txt with its reason, and each function named
# there must stay unreached: the check fails otherwise (with TAVELIN_COVERAGE_STRICT=1; without it, it only
# reports).
# usage: scripts/coverage.sh [--build-only] [JOBS]   (--build-only: the instrumented build, no run)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build_only=0
if [ "${1:-}" = --build-only ]; then
  build_only=1
  shift
fi
jobs=${1:-$(nproc)}
build=build-cov
out=$build/coverage
start=$(date +%s)

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVELIN_SANITIZE=OFF -DTAVELIN_TESTS=OFF \
  -DTAVELIN_COVERAGE=ON >/dev/null
cmake --build "$build" -j "$jobs" --target tavelin make_demo_disc demo_scripts_rel >/dev/null
[ "$build_only" = 0 ] || exit 0
rm -rf "$build/disc" "$out"
mkdir -p "$build/disc" "$out/runs" "$out/traces" "$out/html"
find "$build" -name '*.gcda' -delete
"$build/demo/make_demo_disc" "$PWD/$build/disc" >/dev/null
# The disc maker runs library code too: only the game's runs count.
find "$build" -name '*.gcda' -delete

# Traces of a player in the menus (the project's input trace format, platform/pad/pad_trace.h): the remote
# connects, A leaves the strap screen, and the cross, A and HOME follow, each press held six frames.
trace() {  # trace FILE "FRAME BUTTONS [PX PY]" ...
  local file=$1
  shift
  {
    echo "tavelin-input 1"
    echo "20 0 0x0000 0 0 1 0 0"
    echo "120 0 0x0800 0 0 1 0 0"
    echo "126 0 0x0000 0 0 1 0 0"
    for press in "$@"; do
      # shellcheck disable=SC2086
      set -- $press
      local px=${3:-0} py=${4:-0}
      echo "$1 0 $2 0 0 1 $px $py"
      echo "$(($1 + 6)) 0 0x0000 0 0 1 $px $py"
    done
  } >"$out/traces/$file"
}
# Down to the language entry, then A through all seven languages and back to the first.
trace menu_languages.trace "230 0x0004" "260 0x0800" "290 0x0800" "320 0x0800" "350 0x0800" "380 0x0800" \
  "410 0x0800" "440 0x0800" "470 0x0008"
# HOME opened and closed with HOME, with B and with A on its first button, then its system-menu key (1).
trace home_system_menu.trace "230 0x8000" "290 0x8000" "330 0x8000" "390 0x0400" "430 0x8000" \
  "490 0x0800 0 -0.37" "530 0x0004" "560 0x8000" "620 0x0200"
# HOME, then A on its reset button.
trace home_reset.trace "230 0x8000" "290 0x0800 0 0.37"
# HOME, then A on its system-menu button.
trace home_pointer_menu.trace "230 0x8000" "290 0x0800 0 0"
# HOME, then its reset key (2).
trace home_reset_key.trace "230 0x8000" "290 0x0100"

disc="$PWD/$build/disc"
# run NAME FRAMES INPUT [VARIABLE=VALUE ...]: one run of the program, its output in runs/NAME.log and its
# exit code in runs/NAME.rc. INPUT is a trace (or a list of them); "-" plays the standby trace.
run() {
  local name=$1 frames=$2 input=$3
  shift 3
  local log="$out/runs/$name"
  mkdir -p "$log.nand"
  local vars=() rc=0
  [ "$input" = - ] || vars+=("TAVELIN_INPUT=$input")
  env -u DISPLAY TAVELIN_DISC="$disc" TAVELIN_NAND="$PWD/$log.nand" TAVELIN_FRAMES="$frames" SDL_AUDIODRIVER=dummy \
    "${vars[@]}" "$@" "$build/app/tavelin" >"$log.log" 2>&1 || rc=$?
  echo "$rc" >"$log.rc"
}
export -f run
export out build disc
# The standby trace plays while no remote is connected, on the wall clock: its run stops in the menu. The
# song ends some 4,020 frames into a trace's run; the save is written then and read at the next start. The
# long runs draw on one thread: the counters are atomic, and threads that share them slow each other many
# times over. The good dance fills the frames' pixels into the song's moves; the whole songs ask for none
# (they would run the same pixel paths again); the short runs draw on every worker, and one writes its
# frames as screenshots.
song=4060
one="TAVELIN_RASTER_WORKERS=1"
runs=(
  "four $song $disc/input/dance_four.trace TAVELIN_PIXELS=0 $one"
  "pair $song $disc/input/dance_good.trace,$disc/input/dance_bad.trace TAVELIN_PIXELS=0 $one"
  "good 1200 $disc/input/dance_good.trace TAVELIN_WAV=$PWD/$out/runs/good.wav $one"
  "shots 400 $disc/input/dance_good.trace TAVELIN_SCREENSHOT=$PWD/$out/runs/good.shots"
  "standby 240 -"
  "languages 520 $PWD/$out/traces/menu_languages.trace"
  "home_system_menu 700 $PWD/$out/traces/home_system_menu.trace"
  "home_reset 400 $PWD/$out/traces/home_reset.trace"
  "home_reset_key 400 $PWD/$out/traces/home_reset_key.trace"
  "home_pointer_menu 400 $PWD/$out/traces/home_pointer_menu.trace"
  "gallery 560 $disc/input/gallery.trace TAVELIN_WAV=$PWD/$out/runs/gallery.wav"
  "gallery_wing 700 $disc/input/gallery_wing.trace"
  "jukebox 3630 $disc/input/jukebox.trace TAVELIN_WAV=$PWD/$out/runs/jukebox.wav"
  "gallery_hall 660 $disc/input/gallery_hall.trace"
  "gallery_mods 920 $disc/input/gallery_mods.trace"
  "gallery_clock 720 $disc/input/gallery_clock.trace"
  "gallery_studio 760 $disc/input/gallery_studio.trace TAVELIN_WAV=$PWD/$out/runs/gallery_studio.wav"
  "gallery_passage 720 $disc/input/gallery_passage.trace"
  "gallery_theatre 720 $disc/input/gallery_theatre.trace"
  "practice 820 $disc/input/practice.trace"
  "screening 520 $disc/input/screening.trace"
)
mkdir -p "$out/runs/good.shots"
# The bad dance follows the four players' on their flash memory: it loads the save that run wrote.
after_four() {
  mkdir -p "$out/runs/bad.nand"
  cp -r "$out/runs/four.nand/." "$out/runs/bad.nand/"
  run bad "$song" "$disc/input/dance_bad.trace" TAVELIN_PIXELS=0 TAVELIN_RASTER_WORKERS=1
}
export -f after_four
# The practice room's second visit follows the first on its flash memory: the room opens with the
# classifier fitted to the player then.
after_practice() {
  mkdir -p "$out/runs/practice_again.nand"
  cp -r "$out/runs/practice.nand/." "$out/runs/practice_again.nand/"
  run practice_again 820 "$disc/input/practice.trace"
}
export -f after_practice
export song
# gcov merges each run's counters into the same files under a lock, so runs go side by side, the longest
# first; each draws on up to four threads, and waits on its sound and input much of the time.
{
  for r in "${runs[@]}"; do
    case $r in
      four\ *) echo "run $r; after_four" ;;
      practice\ *) echo "run $r; after_practice" ;;
      *) echo "run $r" ;;
    esac
  done
} | xargs -P "$((jobs > 4 ? jobs / 2 : 2))" -I{} bash -c '{}'
for r in "$out"/runs/*.rc; do
  name=$(basename "$r" .rc)
  rc=$(cat "$r")
  # HOME's choices leave as the console would: reset 80, system menu 81.
  case $name:$rc in
    home_reset*:80 | home_system_menu:81 | home_pointer_menu:81 | *:0) ;;
    *)
      echo "coverage: the run '$name' ended with exit code $rc"
      tail -20 "$out/runs/$name.log"
      exit 1
      ;;
  esac
done
runs_done=$(date +%s)

# The libraries' folders; the demo's scripts, the tools and the tests are not counted.
gcovr --root . --object-directory "$build" -j "$jobs" \
  --filter '(engine|graphics|ui|sound|motion|framework|platform)/' \
  --gcov-ignore-parse-errors --json "$out/coverage.json" >/dev/null
status=0
# gcov counts a function only by its out-of-line copy: the table takes a function whose calls were all
# inlined as executed when its body's lines ran (coverage_table.py says how), and the HTML report is
# written from the counts so mended.
python3 scripts/coverage_table.py "$out/coverage.json" tests/app/unreached.txt "$out/unreached.txt" \
  --build "$build" --jobs "$jobs" --fixed "$out/coverage_inlined.json" || status=$?
gcovr --root . --add-tracefile "$out/coverage_inlined.json" --html-details "$out/html/index.html" \
  --html-title "Tavelin: the game's own runs" >/dev/null
echo "coverage: runs $((runs_done - start)) s, in all $(($(date +%s) - start)) s; report in $out/html/index.html"
exit $status
