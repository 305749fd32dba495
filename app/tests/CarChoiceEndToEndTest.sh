#!/usr/bin/env bash
# The car a player chooses on the select screen is the car the race gives him, under the name the screen showed:
# the real game binary without a display (SDL's offscreen video driver), a copy of the sample folder and a fresh
# profile. The prologue is driven to its end; on the select screen the car's name under the preview changes with
# Right (the police car) and comes back with Left, Right again chooses the police car, and the first mission,
# started with Enter, makes the player's car of that type, as the log says.
# Usage: CarChoiceEndToEndTest.sh MORVANE SAMPLE_DIR
set -euo pipefail
morvane=$1
sample=$2
shots_kept=car-choice
source "$(dirname "$0")/OneGame.sh"
start_game -F -M -W3

idle='{}{}{}{}{}{}{}{}{}{}{}{}{}{}{}{}{}{}{}{}'
# settle: frames enough for the select screen's slides and the preview's new car (the window types one key a
# frame).
settle() {
  type_keys "$idle$idle$idle"
}
# label FILE: the car name's strip under the preview, between the arrow buttons, as bytes.
label() {
  local y
  for y in $(seq 400 424); do
    od -An -v -tx1 -j$((18 + ((599 - y) * 800 + 505) * 4)) -N$((130 * 4)) "$1" | tr -d ' \n'
  done
}

wait_for "qxEngine: Using Main" 240
type_keys "$idle"$'\n'
wait_for "Prologue.qxScript started" 240
# Straight up the street through the gate: the prologue's end opens the select screen.
type_keys "{+Up}"
wait_for "qxEngine: Using FrontEnd" 240
type_keys "{-Up}"
settle
shot
sample_car=$last
[ "$(bright "$sample_car" 400 424 505 634)" -ge 40 ] || fail "no car name under the preview in $sample_car"
type_keys "{Right}"
settle
shot
police_car=$last
type_keys "{Left}"
settle
shot
again=$last
[ "$(label "$sample_car")" != "$(label "$police_car")" ] ||
  fail "the other car shows the same name as the first ($sample_car, $police_car)"
[ "$(label "$sample_car")" = "$(label "$again")" ] || fail "Left did not bring the first car's name back ($again)"

# The police car, the first mission (its row chosen with the mouse) and Enter.
type_keys "{Right}"
settle
type_keys "{Click 85,139}"
settle
type_keys $'\n'
wait_for "qxRushCreatePlayer: Player 1 " 240
player=$(grep -a "qxRushCreatePlayer: Player 1 " "$log" | head -n 1)
echo "$player" | grep -q "drives car [0-9]*, a SampleCop in paint" || fail "the player does not drive the police car: $player"
exit_game
echo "the select screen names each car of its own, and the race gives the player the car chosen there"
