#!/usr/bin/env bash
# Runs the real game binary without a display in a copy of the sample folder and checks by their pixels that the
# models of the scene are drawn in the passes the game draws. The test start's mission runs first, then the bosses'
# sample mission loaded from the console ("LOADSCRIPT Bosses"): the player's car stands on the street with its
# shadow round it, a boulder has dropped onto the street ahead, and the chopper hovers over the pavement ahead on the
# left firing its rockets at the car; a screenshot of that (with the mini-map of the streets), then more until one
# shows a rocket in flight. Esc then leaves for the main menu (from the game, or from the credits when the rockets
# wrecked the car), whose console loads the sample race ("LOADSCRIPT Race"): the driver's HUD arrow points to the
# next gate, and that gate stands at the end of the street ahead. One game plays both. Waiting by the log and the
# pictures, never
# by a count of frames: a slow machine's frames each run up to a second of the game, so that a few hundred of them
# see the test start's player wrecked and its game over, and a few dozen the race's rivals push the player's car on.
# Usage: SceneObjectsTest.sh MORVANE SAMPLE_DIR
set -euo pipefail
morvane=$1
sample=$2
folder=$(mktemp -d)
pid=""
trap 'if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi; rm -rf "$folder"' EXIT
tests=$(cd "$(dirname "$0")" && pwd)
source "$tests/WaitOnGame.sh"

# play SCRIPT WATCH...: the test start; once its mission runs, each script loaded in turn from the console (the
# first from the game, the others from the main menu, which Esc leads to); once the script's player has taken its
# car (after the test start's and the scripts' before), its WATCH (a function) runs while the game does and types
# keys into "$folder/keys"; then EXIT. The run must end in order.
play() {
  rm -rf "${folder:?}"/*
  cp -r "$sample"/. "$folder"
  : >"$folder/keys"
  shots=0
  local status=0 taken="qxCreateHumanDriver: the local player [0-9]* takes car [1-9]" cars=1 menus script watch
  (cd "$folder" && XDG_DATA_HOME="$folder/player" LP_NUM_THREADS=0 \
    SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy MORVANE_TEST_KEYS_FILE="$folder/keys" \
    exec timeout 450 "$morvane" -F -M -W3 -TEST) &
  pid=$!
  if logged "qxEngine: Using Game" 1 300; then
    while [ $# -ge 2 ]; do
      script=$1 watch=$2
      shift 2
      if [ $cars -gt 1 ]; then
        menus=$(grep -ac "qxEngine: Using Main" "$folder/Console.RTF") || true
        menus=$((menus + 1))
        printf '%s' "{Escape}" >>"$folder/keys"
        logged "qxEngine: Using Main" $menus 120 || break
      fi
      printf '%s' "\`LOADSCRIPT $script"$'\n'"\`" >>"$folder/keys"
      cars=$((cars + 1))
      logged "$taken" $cars 300 || break
      "$watch"
    done
  fi
  printf '%s' "\`EXIT"$'\n' >>"$folder/keys"
  wait "$pid" || status=$?
  pid=""
  if [ "$status" -ne 0 ] || ! grep -q "Shutting down\.\.\." "$folder/Console.RTF"; then
    echo "morvane exited with status $status or without its shutdown line:" >&2
    cat "$folder/Console.RTF" >&2 || true
    exit 1
  fi
}
# started SCRIPT: the script's player took its car, after the test start's (else false, saying so).
started() {
  if [ "$(awk -v s="LOADSCRIPT $1" 'index($0, s) { on = 1; next } on && /LOADSCRIPT / { on = 0 }
      on && /qxCreateHumanDriver: the local player [0-9]* takes car [1-9]/ { n++ } END { print n + 0 }' \
      "$folder/Console.RTF")" -lt 1 ] ||
    grep -q "not found" "$folder/Console.RTF"; then
    echo "the script $1 did not start, or files of the sample folder were missing:" >&2
    cat "$folder/Console.RTF" >&2
    return 1
  fi
}

# count SHOT LEFT TOP RIGHT BOTTOM CONDITION: the pixels of the rectangle (right and bottom excluded) for which
# the awk condition on r, g and b holds. Screenshots are 800 x 600 TGA files, rows from the bottom up.
count() {
  local shot=$1 left=$2 top=$3 right=$4 bottom=$5 condition=$6
  whole "$shot" || exit 1
  od -An -v -tu1 -w4 -j$((18 + (600 - bottom) * 800 * 4)) -N$(((bottom - top) * 800 * 4)) "$shot" |
    awk -v left="$left" -v right="$right" '{ x = (NR - 1) % 800; b = $1; g = $2; r = $3 }
      x >= left && x < right && ('"$condition"') { n++ } END { print n + 0 }'
}
# mean SHOT LEFT TOP RIGHT BOTTOM: the mean of red, green and blue over the rectangle.
mean() {
  od -An -v -tu1 -w4 -j$((18 + (600 - $5) * 800 * 4)) -N$((($5 - $3) * 800 * 4)) "$1" |
    awk -v left="$2" -v right="$4" '{ x = (NR - 1) % 800 } x >= left && x < right { s += $1 + $2 + $3; n += 3 }
      END { print int(s / n) }'
}
# expect WHAT COUNT LEAST: false, saying so, when fewer than LEAST pixels showed WHAT.
expect() {
  if [ "$2" -lt "$3" ]; then
    echo "$1: $2 pixels, fewer than $3" >&2
    return 1
  fi
}

# bosses SHOT: the bosses' mission as it starts (else false, saying what is missing).
bosses() {
  local column=430 bumper near far
  whole "$1" || return 1
  # The boulder's mossy stone fills the street ahead, above the car's roof (the traffic lights' green glow on the
  # ground at the crossing is far brighter).
  expect "the boulder on the street ahead in $1" "$(count "$1" 330 190 470 280 'g > r + 8 && g > b + 15 && g < 130')" 300 ||
    return 1
  # The chopper's olive body over the buildings on the left.
  expect "the chopper in $1" "$(count "$1" 100 0 400 220 'g > r + 5 && g > b + 15 && g < 130')" 100 || return 1
  # The mini-map: within its window at the bottom right, the streets' grey over the blocks' dark ground.
  expect "the mini-map's streets in $1" \
    "$(count "$1" 696 496 776 576 'r > 120 && r < 200 && g - r < 10 && r - g < 10 && b > r')" 100 || return 1
  expect "the mini-map's ground in $1" "$(count "$1" 696 496 776 576 'r < 70 && g < 80 && b < 90 && b > r + 5')" 1000 ||
    return 1
  # The map fills its window around the car: each quarter about the window's centre (736, 536) shows the city's
  # streets and blocks (grey, and the houses' brown), not the window's own dark blue.
  local quarter
  for quarter in "696 496 736 536" "736 496 776 536" "696 536 736 576" "736 536 776 576"; do
    expect "the mini-map's streets and houses in the quarter $quarter of its window in $1" \
      "$(count "$1" $quarter '(r > 120 && r < 200 && g - r < 10 && r - g < 10 && b > r) || (r > 80 && r < 120 && r > b + 5 && g > b)')" \
      600 || return 1
  done
  # The shadow: along the column through the car's right tail light, the rows just behind the bumper (the lowest
  # row of the light between 300 and 450) are darker than the road further back.
  bumper=$(od -An -v -tu1 -w4 -j$((18 + 149 * 800 * 4)) -N$((151 * 800 * 4)) "$1" |
    awk -v column=$column '(NR - 1) % 800 == column && $3 > 100 && $2 < 60 && $1 < 60 {
      y = 450 - int((NR - 1) / 800); if (y > lowest) lowest = y } END { print lowest + 0 }')
  if [ "$bumper" -eq 0 ]; then
    echo "no car in front of the camera in $1" >&2
    return 1
  fi
  near=$(mean "$1" 400 $((bumper + 4)) 460 $((bumper + 12)))
  far=$(mean "$1" 400 $((bumper + 26)) 460 $((bumper + 34)))
  if [ $((near * 10)) -ge $((far * 7)) ]; then
    echo "no shadow behind the car in $1: $near behind the bumper, $far on the road further back" >&2
    return 1
  fi
}

# watch_rockets: after the first screenshot, one every 0.15 s (by the clock, not by frames: the chopper fires its
# first burst a few simulated seconds in and the next ones a random while apart, so a count of frames would cover
# another stretch of the fight on a faster or slower machine) until one shows a rocket's cyan band, for a minute at
# most. A shot is asked for only once the one asked before it is written: a slow machine takes them at the pace of
# its frames (each a key), where keys asked by the clock alone would pile up and outlast the run. Each is looked at as
# it comes, by one pixel counter for them all (through od and awk, a shot took seconds on a busy machine, and the
# looking fell minutes behind the minute of shots); those without a rocket are emptied (not removed: the game names a
# screenshot after the first number that names no file).
rockets=0
watch_rockets() {
  local n=$((shots + 1)) asked producer cyans ask answer counter
  coproc cyan { exec "$tests/CyanPixels.py"; }
  ask=${cyan[1]} answer=${cyan[0]} counter=$cyan_PID
  (
    asking=$shots
    deadline=$((SECONDS + 60))
    while [ ! -e "$folder/rocket-seen" ] && [ $SECONDS -lt $deadline ]; do
      if [ -e "$(shot_file "$asking")" ]; then
        asking=$((asking + 1))
        printf '%s' "{PrintScreen}" >>"$folder/keys"
        printf '%s\n' "$asking" >"$folder/shots-asked"
      fi
      sleep 0.15
    done
    touch "$folder/asking-done"
  ) &
  producer=$!
  while :; do
    asked=$(cat "$folder/shots-asked" 2>/dev/null || echo $((n - 1)))
    if [ $n -gt "$asked" ]; then
      [ ! -e "$folder/asking-done" ] || break
      sleep 0.1
      continue
    fi
    if ! wait_shot $n; then
      echo "no screenshot $(shot_file $n)" >&2
      break
    fi
    if ! printf '%s 0 0 800 470\n' "$(shot_file $n)" >&"$ask" || ! read -r cyans <&"$answer"; then
      echo "the pixel counter ended" >&2
      exit 1
    fi
    if [ "$cyans" -ge 5 ]; then
      rockets=$((rockets + 1))
      touch "$folder/rocket-seen"
      break
    fi
    : >"$(shot_file $n)"
    n=$((n + 1))
  done
  touch "$folder/rocket-seen"
  wait "$producer" || true
  exec {ask}>&- {answer}<&-
  wait "$counter" || true
}

# The bosses' mission once it shows, then the rockets.
first=""
fight() {
  shoot bosses || true
  first=$shot
  wait_shot "$shots" && watch_rockets
  # The next shot's number follows the last one asked for, once that is written.
  shots=$(cat "$folder/shots-asked" 2>/dev/null || echo "$shots")
  wait_shot "$shots" || true
}
# race SHOT: the HUD arrow, yellow, over the top left of the view; the gate's blue stripes at the end of the street
# (else false, saying what is missing).
race() {
  whole "$1" || return 1
  expect "the checkpoint arrow in $1" "$(count "$1" 0 130 300 330 'r > 150 && g > 110 && b < 60 && r - b > 110')" 100 ||
    return 1
  expect "the race gate in $1" "$(count "$1" 300 200 500 300 'b > r + 25 && b > g + 10 && b > 50')" 30
}
gate=""
start_line() {
  shoot race || true
  gate=$shot
}
play Bosses fight Race start_line
started Bosses || exit 1
bosses "${first:-no shot}" || exit 1
# A rocket in flight: its cyan band in at least one of the shots taken while the chopper fires.
expect "shots with a rocket in flight" "$rockets" 1 || exit 1
started Race || exit 1
race "${gate:-no shot}" || exit 1
echo "the boulder, the chopper, the mini-map, the car's shadow and a rocket in flight showed in the bosses' mission; the race showed the checkpoint arrow and its next gate"
