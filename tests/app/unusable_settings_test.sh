#!/bin/sh
# A file setting that cannot be used stops the program before it starts, as a number out of range does:
# one line naming the setting and the fault, exit code 2, and nothing of the game started.
# $1: the program, $2: the demo disc, $3: a scratch directory.
app=$1 disc=$2 d=$3
rm -rf "$d" && mkdir -p "$d" || exit 1
: > "$d/empty.trace"
printf 'garbage\n' > "$d/garbage.trace"
printf 'tavelin-input 1\n10 0 0x0000 0 0 1 - -\n5 0 0x0000 0 0 1 - -\n' > "$d/back.trace"
printf 'tavelin-input 1\n0 7 0x0000 0 0 1 - -\n' > "$d/seven.trace"
one="$disc/input/standby.trace"
four="$disc/input/dance_four.trace"
fails=0
# Runs the program with one setting and checks the exit code and the line.
check() {
  setting=$1 value=$2 line=$3
  env "$setting=$value" "$app" > "$d/run.log" 2>&1
  rc=$?
  if [ $rc -ne 2 ] || ! grep -qF "tavelin: $setting=\"$value\" cannot be used: $line" "$d/run.log" ||
     grep -q 'OLVO EU' "$d/run.log"; then
    echo "$setting=$value: exit $rc, expected 2 and \"$line\":"
    cat "$d/run.log"
    fails=1
  fi
}
check TAVELIN_INPUT "$d/missing.trace" "cannot open: No such file or directory"
check TAVELIN_INPUT "$d/empty.trace" "line 0: not an input trace"
check TAVELIN_INPUT "$d/garbage.trace" "line 1: not an input trace"
check TAVELIN_INPUT "$d/back.trace" "line 3: frames go back"
check TAVELIN_INPUT "$d/seven.trace" "line 2: bad frame or channel"
check TAVELIN_INPUT "$one,$one,$one,$one,$one" "more traces than remotes"
check TAVELIN_INPUT "$one,$four" "trace 2 of the list records a remote but the first"
check TAVELIN_INPUT "$one,$d/back.trace" "trace 2 ($d/back.trace): line 3: frames go back"
check TAVELIN_SCREENSHOT /proc/tavelin-shots "cannot make /proc/tavelin-shots: "
check TAVELIN_WAV /proc/tavelin-none/mix.wav "no directory /proc/tavelin-none: "
check TAVELIN_WAV "$d" "$d is a directory"
# An empty number is refused like any other that is not one.
env TAVELIN_FRAMES= "$app" > "$d/run.log" 2>&1
rc=$?
if [ $rc -ne 2 ] || ! grep -qF 'tavelin: TAVELIN_FRAMES="" is not a whole number from 0 to 9223372036854775807' "$d/run.log"; then
  echo "TAVELIN_FRAMES=: exit $rc"; cat "$d/run.log"; fails=1
fi
# The disc's own traces are accepted, alone and as a list.
TAVELIN_INPUT="$one,$one" "$app" > "$d/run.log" 2>&1 || { echo "a list of two traces: exit $?"; cat "$d/run.log"; fails=1; }
exit $fails
