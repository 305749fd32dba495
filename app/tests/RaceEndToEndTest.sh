#!/usr/bin/env bash
# Runs the real game binary without a display (SDL's offscreen video driver) in a copy of the sample folder: the
# test start, then the sample race loaded from the console ("LOADSCRIPT Race"). After the three-second lead-in the
# player's car is taken through the race's gates with the developer key I (which puts the local car at its next
# gate) until its two laps are done and the race says the car finished; a screenshot of the results (their top
# band over the city and the prize turning in the middle), then "EXIT" on the console. The race's records must be
# in the profile the run saved, and the run must end in order.
# Usage: RaceEndToEndTest.sh MORVANE SAMPLE_DIR
set -euo pipefail
morvane=$1
sample=$2
game_seconds=840
source "$(dirname "$0")/OneGame.sh"

idle='{}{}{}{}{}'
wait=""
for _ in $(seq 4); do wait="$wait$idle"; done
# Five gates a lap, two laps; each press waits for the gate to see the car and arm the next one.
gates=""
for _ in $(seq 10); do gates="${gates}i$wait"; done
# The race is loaded once the sample mission is shown, and the gates are taken once the race's lead-in has had its
# three seconds (the game's clock runs no faster than the wall's): by the log and the clock, not by a count of frames,
# which on a loaded machine lasts long enough for the sample mission's traffic to wreck the standing car, or for the
# race's rivals, who keep to the player's car, to ram it into a wreck at the start.
start_game -F -M -W3 -TEST
wait_for "qxEngine: Using Game" 300
type_keys "\`LOADSCRIPT Race"$'\n'"\`"
# As long as for the first load: the console's keys go in one a frame, and the first frames after a load, which
# make the mission's shaders and textures, took more than a minute on a loaded machine with the sanitizers.
wait_for "qxCreateHumanDriver: the local player [0-9]* takes car [1-9]" 300 2
sleep 3.5
type_keys "$gates"
wait_for "qxFinish: the local car finished the race" 240
type_keys "$wait"
shot
exit_game
# The race's player took the race's car, after the sample mission's.
if [ "$(sed -n '/LOADSCRIPT Race/,$p' "$log" | grep -c "qxCreateHumanDriver: the local player [0-9]* takes car [1-9]")" -lt 1 ]; then
  echo "the console did not load the sample race:" >&2
  cat "$log" >&2
  exit 1
fi
if grep -q "not found" "$log"; then
  echo "the race missed files of the sample folder:" >&2
  grep "not found" "$log" >&2
  exit 1
fi
# The race's records: a high-score table named for the script, in the profile the run saved.
profile="$folder/player/morvane/Misc/Config.ZKS"
if ! grep -aq "RACE" "$profile"; then
  echo "the race's records are not in the profile $profile" >&2
  cat "$log" >&2
  exit 1
fi
# The results: the standing and the line under it in white across the band below the top picture (y 100 to 145).
results=$last
white=$(od -An -v -tu1 -w4 -j$((18 + (599 - 145) * 800 * 4)) -N$((46 * 800 * 4)) "$results" |
  awk '{ if ($1 >= 200 && $2 >= 200 && $3 >= 200) n++ } END { print n + 0 }')
if [ "$white" -lt 200 ]; then
  echo "the screenshot $results shows no results texts at the top ($white white pixels)" >&2
  exit 1
fi
echo "the sample race loaded from the console, its player's car went through the gates for two laps, the results showed and the records went into the profile"
