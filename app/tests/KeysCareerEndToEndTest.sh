#!/usr/bin/env bash
# A new player's career played by the README's keys alone, in the real game binary without a display (SDL's offscreen
# video driver), in a copy of the sample folder with a fresh profile and without "-TEST": the menus by Enter, the
# driving by the arrows and the boost, held and let go by a driver (KeysDriver.py) that reads the car's place from the
# game's car trace as a player reads the screen and steers through each mission's gates.
# - Single player starts the prologue: up the street through its gate, and the select screen opens with the first
#   row, the East Street Sprint, selected.
# - The sprint is won in first place, on the first or the second try, against its three computer racers, who finish
#   too; the results and the high scores are left with Enter, and the select screen selects the next row.
# - Then the row the won race opened: the night patrol through its gates within its clock, with the car hunting the
#   player's behind it, and its won end said.
# Each mission's times (the driver's, and the rivals' in a race) are printed. The game's clock is slowed for the whole
# run, the same for every car: the prologue at KEYS_CAREER_CLOCK ("0.25" by default: the console's "T 0.25"), the
# rest at a pace that the prologue's frames choose.
# Usage: KeysCareerEndToEndTest.sh MORVANE SAMPLE_DIR
set -euo pipefail
morvane=$1
sample=$2
shots_kept=keys-career
source "$(dirname "$0")/OneGame.sh"
driver=$(dirname "$0")/KeysDriver.py
trace="$folder/trace"
clock=${KEYS_CAREER_CLOCK:-0.25}
export MORVANE_TEST_CAR_TRACE="$trace"
start_game -F -M -W3

# drive ROUTE UNTIL: the driver steers the route until the log holds UNTIL once more; it prints the game's seconds.
drive() {
  alive
  python3 "$driver" "$trace" "$folder/keys" "$log" "$1" "$2" 400 || fail "the driver did not finish the route $1"
}
# said TEXT: the log's last line holding TEXT, without its markup.
said() {
  grep -a -- "$1" "$log" | tail -n 1 | sed -e 's/\r$//' -e 's/\\par$//' -e 's/^\\cf[0-9] //' -e 's/^.*\(qx[A-Za-z]*: \)/\1/'
}
# play SCRIPT: Enter on the select screen, and the mission's script runs in the game's layer.
play() {
  local before
  before=$(grep -ac "qxLoadScreen: .*$1.qxScript started" "$log") || true
  type_keys $'\n'
  wait_for "qxLoadScreen: .*$1.qxScript started" 240 $((before + 1))
  wait_on Game 240 0
}
# race SCRIPT ROUTE: the race driven from the drivers' release to the local car's finish; the first rival's finish is
# waited for too. The results and the high scores are left with Enter, back to the select screen; true when the
# player's car finished first.
race() {
  local released finished
  play "$1"
  released=$(grep -ac "qxRushStart: the drivers are let go" "$log") || true
  wait_for "qxRushStart: the drivers are let go" 240 $((released + 1))
  finished=$(grep -ac "qxFinish: car [0-9]* finished the race" "$log") || true
  drive "$2" "qxFinish: the local car"
  said "qxFinish: the local car"
  local won=1
  said "qxFinish: the local car" | grep -qE "in place 1 after" || won=0
  # The first rival's finish: the rivals race too (a race whose rivals stop would be won alone).
  wait_for "qxFinish: car [0-9]* finished the race" 240 $((finished + 1))
  grep -a "qxFinish: car [0-9]* finished the race" "$log" | tail -n +$((finished + 1)) |
    sed -e 's/\r$//' -e 's/\\par$//' -e 's/^.*\(qxFinish: \)/\1/'
  local screens
  screens=$(grep -ac "qxEngine: Using FrontEnd" "$log") || true
  type_keys $'\n'
  wait_on Game 30 30
  # Records kept: the high-score screen over the race, left with Enter too.
  if [ "$(grep -ac "qxEngine: Using FrontEnd" "$log")" -eq "$screens" ]; then type_keys $'\n'; fi
  wait_on FrontEnd 240 30
  [ "$won" -eq 1 ]
}
# win SCRIPT ROUTE: the race, won on the first or the second try (a new player may lose the first).
win() {
  race "$1" "$2" || race "$1" "$2" || fail "the player's car lost $1 twice"
}
# run SCRIPT ROUTE WON: the gate mission driven through its gates until the message WON.
run() {
  play "$1"
  drive "$2" "qxGame: the message \"$3"
  said "qxGame: the message \"$3"
  wait_on FrontEnd 240 30
}

# set_clock PACE: the console's "T PACE", answered.
set_clock() {
  local before
  before=$(grep -ac -- " T $1\\\\par" "$log") || true
  type_keys "\`T $1"$'\n'"\`"
  wait_for " T $1\\\\par" 120 $((before + 1))
}

wait_on Main 240 30
set_clock "$clock"

# A fresh profile: single player plays the prologue, up the street through its gate.
type_keys $'\n'
wait_for "Prologue.qxScript started" 240
wait_on Game 240 0
drive prologue "qxContactsPanel: contact"
opens 1 1
# The driver acts once a frame: on a machine so loaded that the game's frames each ran more than two or three of its
# steps in the prologue (a mean without the longest tenth, the stalls of a load), the clock is slowed further for the races, down to "T 0.15" (and on an idle one it may run up
# to "T 0.5"), so that the car moves about as far between two looks in any case.
steps=$(awk 'NR > 1 && $1 > last { print $1 - last } { last = $1 }' "$trace" | sort -n |
  awk '{ d[NR] = $1 } END { n = int(NR * 0.9); for (i = 1; i <= n; i++) t += d[i]; printf "%.2f", n ? t / n : 1 }')
paced=$(awk -v t="$clock" -v s="$steps" 'BEGIN { c = t * 2.5 / s; if (c > 0.5) c = 0.5; if (c < 0.15) c = 0.15; printf "%.2f", c }')
echo "the prologue ran $steps steps a frame at \"T $clock\": the races run at \"T $paced\""
set_clock "$paced"

win Contact1_C1 sprint
opens 1 2
run Contact1_C2 patrol "Patrol done"
opens 1 3
exit_game
echo "a new player played the career by the keys from the prologue through the East Street Sprint and the night patrol"
