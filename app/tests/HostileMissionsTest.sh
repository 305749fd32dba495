#!/usr/bin/env bash
# The real game under what a careless or hostile mission author and an unlucky player can do to it, headless in
# copies of the sample folder with the missions HOSTILE writes (morvane-hostile-missions):
# - a "diamond" of triggers, two dummies a level each firing both of the next level's, 40 levels (its one firing
#   would pass on 2^41 times), loaded from the console: the game says once that it cut the firings of that step,
#   answers its console again, keeps its log small and ends on TERM with status 0. The profile folder holds a
#   folder where the save makes its backup: the save at the end names the backup it could not make;
# - a 0-second timer loop that asks for a car and shows a text message at every step: over more than a minute of
#   the game's steps the log grows by less than 100 KB (the refusal said, then counted; the message echoed once);
# - a profile folder the game may not write into: the failed save is said on the screen, over the main menu, in a
#   band across the top, and in the log.
# Usage: HostileMissionsTest.sh MORVANE SAMPLE_DIR HOSTILE
set -euo pipefail
morvane=$1
sample=$2
hostile=$3
work=$(mktemp -d)
folder=""
pid=""
trap 'if [ -n "$pid" ]; then kill -KILL "$pid" 2>/dev/null || true; fi; rm -rf "$work"' EXIT
source "$(dirname "$0")/WaitOnGame.sh"

fail() {
  echo "$1" >&2
  if [ -f "$folder/Console.RTF" ]; then tail -c 4000 "$folder/Console.RTF" >&2; fi
  exit 1
}

# start NAME ARGS...: the game in a fresh copy of the sample folder $work/NAME (with the hostile missions), its
# profile in $work/NAME/player, typing what is appended to $work/NAME/keys; then until it plays ARGS' first layer.
start() {
  folder=$work/$1
  shift
  mkdir -p "$folder"
  cp -r "$sample"/. "$folder"
  "$hostile" "$folder" || fail "the hostile missions could not be written"
  : >"$folder/keys"
  shots=0
  (cd "$folder" && exec env XDG_DATA_HOME="$folder/player" LP_NUM_THREADS=0 SDL_VIDEODRIVER=offscreen \
    SDL_AUDIODRIVER=dummy MORVANE_TEST_KEYS_FILE="$folder/keys" "$morvane" -F -M "$@") &
  pid=$!
}

# type TEXT: the keys, typed one a frame.
type_keys() {
  printf '%s' "$1" >>"$folder/keys"
}

# console LINE: the line typed on the console, then until the game echoes it (false when it does not within the
# minutes a loaded machine may take).
console() {
  local before
  before=$(grep -ac -- "cf0 $1\\\\par" "$folder/Console.RTF" 2>/dev/null) || true
  type_keys "\`$1"$'\n'"\`"
  logged "cf0 $1\\\\par" $((before + 1)) 300
}

# finish HOW: ends the game by TERM or by EXIT on the console; it must end in order with status 0.
finish() {
  local status=0
  if [ "$1" = TERM ]; then
    kill -TERM "$pid"
  else
    type_keys "\`EXIT"$'\n'
  fi
  wait "$pid" || status=$?
  pid=""
  [ "$status" -eq 0 ] && grep -q "Shutting down\.\.\." "$folder/Console.RTF" ||
    fail "the game, ended by $1, exited with status $status or without its shutdown line"
}

# The diamond, with a folder in the way of the profile's backup.
mkdir -p "$work/diamond/player/morvane/Misc/Config.ZKS.bak.tmp"
start diamond -W3 -TEST
logged "qxEngine: Using Game" 1 300 || fail "the test start did not begin"
type_keys "\`LOADSCRIPT Diamond"$'\n'"\`"
logged "qxTrigger: Scripts.*DIAMOND\.qxScript passes messages on 250000 times in one step; object [0-9]* and all" 1 \
  300 || fail "the diamond's firings were not cut"
console "SETWARNINGLEVEL 3" || fail "the console did not answer while the diamond's mission ran"
peak=$(awk '/VmHWM/ { print $2 }' "/proc/$pid/status")
log_size=$(stat -c %s "$folder/Console.RTF")
# A few hundred frames later the game still answers, and has logged no more than its own lines.
type_keys "$(printf '{}%.0s' $(seq 1 200))"
console "SETWARNINGLEVEL 3" || fail "the console did not answer again while the diamond's mission ran"
grown=$(($(stat -c %s "$folder/Console.RTF") - log_size))
[ "$grown" -lt 8192 ] || fail "the log grew by $grown bytes in a few hundred frames of the diamond's mission"
now=$(awk '/VmRSS/ { print $2 }' "/proc/$pid/status")
[ "$now" -lt $((peak + 262144)) ] || fail "the game grew from $peak kB at its peak to $now kB"
[ "$(grep -ac "times in one step" "$folder/Console.RTF")" -eq 1 ] || fail "the cut was said more than once"
finish TERM
grep -aq "qxProfile: .*Config.ZKS.bak was not made: cannot remove Config.ZKS.bak.tmp" "$folder/Console.RTF" ||
  fail "the backup the save could not make was not named"
log_size=$(stat -c %s "$folder/Console.RTF")
[ "$log_size" -lt 1048576 ] || fail "the diamond's game left a log of $log_size bytes"

# The loops, at four times the clock's pace; a minute of steps is 4,500 of the loop's refusals.
start loops -W3 -TEST
logged "qxEngine: Using Game" 1 300 || fail "the test start did not begin"
console "T 4" || fail "the console did not take the time scale"
console "LOADSCRIPT Loops" || fail "the loops' mission was not loaded"
from=$(stat -c %s "$folder/Console.RTF")
logged "qxCreateCar: 64 cars live already.* (5000 times so far)" 1 900 ||
  fail "the car loop's refusals were not counted to 5,000 (or the game ended)"
grown=$(($(stat -c %s "$folder/Console.RTF") - from))
[ "$grown" -lt 102400 ] || fail "more than a minute of the loops grew the log by $grown bytes"
[ "$(sed -n '/LOADSCRIPT Loops/,$p' "$folder/Console.RTF" | grep -ac "qxGame: the message")" -eq 1 ] ||
  fail "the message shown at every step was echoed more than once"
finish EXIT

# A profile folder the game may not write into: made so for this user (root writes anywhere, so for root it is a
# read-only mount of its own, in a mount namespace of the game's own).
folder=$work/readonly
mkdir -p "$folder/player/morvane"
chmod a-w "$folder/player/morvane"
readonly_run=()
if touch "$folder/player/morvane/probe" 2>/dev/null; then
  rm -f "$folder/player/morvane/probe"
  readonly_run=(unshare -m sh -c 'mount --bind -o ro "$0" "$0" && exec "$@"' "$folder/player/morvane")
fi
mkdir -p "$folder"
cp -r "$sample"/. "$folder"
: >"$folder/keys"
shots=0
(cd "$folder" && exec "${readonly_run[@]}" env XDG_DATA_HOME="$folder/player" LP_NUM_THREADS=0 \
  SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy MORVANE_TEST_KEYS_FILE="$folder/keys" "$morvane" -F -M -W3) &
pid=$!
logged "qxProfile: could not save" 1 300 || fail "the save into a folder the game may not write into did not fail"
grep -aq "qxEngine: the notice \"Your progress and settings were not saved: the " "$folder/Console.RTF" ||
  fail "the failed save's notice did not tell the player"
# The band's dark red across the top, with the words' white in it, over the menu's dark blue.
notice() {
  local band words
  whole "$1" || return 1
  band=$(od -An -v -tu1 -w4 -j$((18 + (600 - 20) * 800 * 4)) -N$((6 * 800 * 4)) "$1" |
    awk '$3 > 80 && $3 > $2 + 50 && $3 > $1 + 50 { n++ } END { print n + 0 }')
  words=$(od -An -v -tu1 -w4 -j$((18 + (600 - 40) * 800 * 4)) -N$((32 * 800 * 4)) "$1" |
    awk '$1 > 200 && $2 > 200 && $3 > 200 { n++ } END { print n + 0 }')
  [ "$band" -gt 3000 ] && [ "$words" -gt 100 ]
}
shoot notice || fail "no notice of the failed save over the main menu in $shot"
finish EXIT
chmod -R u+w "$folder/player"
echo "the diamond was cut once and the game answered and ended on TERM; a minute of the loops grew the log by" \
  "$grown bytes; the failed save was said on the screen; the missing backup was named"
