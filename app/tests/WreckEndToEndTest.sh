#!/usr/bin/env bash
# The player's wrecked car in the real game binary, without a display, in a copy of the sample folder: the test start
# loads the sample mission and the up arrow is held until the car is wrecked (off the end of its street, against the
# mission's hazards); its rocket pods let their last rocket go, unrefused. The mission then loads the game over script,
# and that one ends in the credits: a screenshot of each is checked by its pixels, Esc goes back to the main menu and
# the run must end in order.
# Usage: WreckEndToEndTest.sh MORVANE SAMPLE_DIR
set -euo pipefail
morvane=$1
sample=$2
game_seconds=1500
shots_kept=wreck
source "$(dirname "$0")/OneGame.sh"
# The game's clock, read from the car trace's step count (75 a second), rules the waits below: on a loaded machine the
# game falls behind the clock on the wall by as much as it likes, and only game time says how far the drive came.
export MORVANE_TEST_CAR_TRACE="$folder/trace"
start_game -F -M -W3 -TEST
# game_time: the seconds of game time the trace has counted so far (0 before its first line).
game_time() {
  local steps
  steps=$(tail -n 1 "$MORVANE_TEST_CAR_TRACE" 2>/dev/null | cut -d ' ' -f 1) || true
  echo $((${steps:-0} / 75))
}

wait_for "Sample.qxScript started with" 300
wait_for "qxCreateHumanDriver: the local player [0-9]* takes car [1-9]" 120
# The wreck comes of a score of crashes, each ending in a respawn, and how many minutes of game time that takes varies
# from run to run (four to seven). The engine's time scale ("T 2") runs the game at twice the clock's pace (the world
# still simulates in its fixed steps, twice as many a second) while the machine keeps up; the wait below counts
# fifteen minutes of game time, however long they take on the wall. The console says each line it takes; it reaches
# the game only once the game's layer runs.
layer_deadline=$((SECONDS + 120))
until [ "$(current)" = Game ]; do
  [ $SECONDS -lt $layer_deadline ] || fail "the game's layer did not take over within 120 s (it runs $(current))"
  alive
  sleep 0.2
done
type_keys "\`T 2"$'\n'"\`"
wait_for " T 2\\\\par" 60
settle 3
type_keys "{+Up}"
# The wreck, three seconds later the game over and three seconds after that the credits: the game over runs in the
# city without a load screen, so screenshots are taken every few seconds until the credits take over, and the last
# one before them shows the game over.
over=""
deadline=$(($(game_time) + 900))
# A car nosed into something that does not give (the boulder, a house, a knot of cars) stands still with the throttle
# held: every half minute of game time it backs up for two seconds, turning to one side and the other by turns, and
# drives on, as a player would, and rams again (a wreck takes no keys).
rams=$(($(game_time) + 30))
turn=Left
until grep -aq "qxEngine: Using Credits" "$log"; do
  [ "$(game_time)" -lt $deadline ] ||
    fail "no credits within 900 s of game time: the car was not wrecked, or its wreck led nowhere"
  if [ "$(game_time)" -ge $rams ]; then
    type_keys "{-Up}{+Down}{+$turn}"
    backing=$(($(game_time) + 2))
    while [ "$(game_time)" -lt $backing ] && ! grep -aq "qxEngine: Using Credits" "$log"; do pause 0.2; done
    type_keys "{-$turn}{-Down}{+Up}"
    if [ $turn = Left ]; then turn=Right; else turn=Left; fi
    rams=$(($(game_time) + 30))
  fi
  shot
  if ! grep -aq "qxEngine: Using Credits" "$log"; then
    # Emptied, not removed: the game names a screenshot after the first number that names no file.
    [ -z "$over" ] || : >"$over"
    over=$last
  fi
  settle 2
done
type_keys "{-Up}"
[ -n "$over" ] || fail "no screenshot of the game before the credits"
# The game over in the city: the sky above it, the dial of the driver HUD, and no damage bar under it (the car is a
# wreck).
[ "$(pixel "$over" 400 60)" != "000000" ] || fail "the game over in $over shows no sky; the screenshot:
$(picture "$over")"
dial=$(pixel "$over" 120 540)
[ ! "${dial:0:2}" \< "60" ] || fail "no driver HUD in the game over in $over: dial $dial; the screenshot:
$(picture "$over")"
[ "$(pixel "$over" 8 590)" != "00dc00" ] || fail "the car in $over is not wrecked: its damage bar is still whole"
# Straight from the game to the credits: the game over is linked into the running game, not a new mission loaded.
[ "$(grep -a "qxEngine: Using " "$log" | tail -n 2 | sed -e 's/.*Using \([A-Za-z]*\).*/\1/' | tr '\n' ' ')" = "Game Credits " ] ||
  fail "the game did not go straight on to the credits"
# The wrecked car lets its last rocket go (the sample mission gives it rocket pods) along its pod's line: its human
# driver never aims, and a launch along that empty aim line is not refused.
! grep -aq "refusing a launch" "$log" || fail "the wrecked car's last rocket was refused"
wait_for "qxEngine: Using Credits" 120
# plum FILE: the credits' plum picture (red and blue over green) from the top down, over the whole width, once faded
# in (else false, saying where it is missing).
plum() {
  local x y seen
  whole "$1" || return 1
  for x in 100 400 700; do
    for y in 10 200; do
      seen=$(pixel "$1" $x $y)
      if [ "${seen:0:2}" \< "20" ] || [ "${seen:4:2}" \< "20" ] || [ ! "${seen:2:2}" \< "${seen:0:2}" ]; then
        echo "the credits in $1 do not show their plum picture at $x,$y: $seen" >&2
        return 1
      fi
    done
  done
}
shoot plum || fail "$(plum "$shot" 2>&1)"
credits=$shot
top=$(pixel "$credits" 400 10)
[ "$(pixel "$over" 400 10)" != "$top" ] || fail "the game over in $over already showed the credits"
menus=$(grep -ac "qxEngine: Using Main" "$log") || true
type_keys "{Escape}"
wait_for "qxEngine: Using Main" 120 $((menus + 1))
settle 3
exit_game
echo "the sample mission's player held the accelerator until the car was wrecked, which let its last rocket go; the wreck led to the game over, the game over to the credits, and Esc to the main menu"
