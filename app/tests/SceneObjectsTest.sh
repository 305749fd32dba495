#!/usr/bin/env bash
# Runs the real game binary without a display in a copy of the sample folder and checks by their pixels that the
# models of the scene are drawn in the passes the game draws. The first run is the test start with the bosses'
# sample mission loaded from the console ("LOADSCRIPT Bosses"): the player's car stands on the street with its
# shadow round it, a boulder has dropped onto the street ahead, and the chopper comes in from the right firing its
# rockets; a screenshot of that (with the mini-map of the streets), then more until one shows a rocket in flight.
# The second run loads the
# sample race ("LOADSCRIPT Race"): the driver's HUD arrow points to the next gate, and that gate stands at the end
# of the street ahead.
# Usage: SceneObjectsTest.sh MORVANE SAMPLE_DIR
set -euo pipefail
morvane=$1
sample=$2
folder=$(mktemp -d)
pid=""
trap 'if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi; rm -rf "$folder"' EXIT

idle='{}{}{}{}{}'
loading=""
for _ in $(seq 40); do loading="$loading$idle"; done

# play SCRIPT KEYS [WATCH]: the test start, the script loaded from the console, then the keys; WATCH (a function)
# runs while the game does and may type more keys into "$folder/keys"; then EXIT. The run must end in order.
play() {
  rm -rf "${folder:?}"/*
  cp -r "$sample"/. "$folder"
  : >"$folder/keys"
  local status=0
  (cd "$folder" && XDG_DATA_HOME="$folder/player" LP_NUM_THREADS=0 MESA_SHADER_CACHE_DISABLE=true \
    SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy MORVANE_TEST_KEYS="$loading\`LOADSCRIPT $1"$'\n'"\`$2" \
    MORVANE_TEST_KEYS_FILE="$folder/keys" exec timeout 400 "$morvane" -F -M -W3 -TEST) &
  pid=$!
  if [ -n "${3:-}" ]; then "$3"; fi
  printf '%s' "\`EXIT"$'\n' >>"$folder/keys"
  wait "$pid" || status=$?
  pid=""
  if [ "$status" -ne 0 ] || ! grep -q "Shutting down\.\.\." "$folder/Console.RTF"; then
    echo "morvane with $1 exited with status $status or without its shutdown line:" >&2
    cat "$folder/Console.RTF" >&2 || true
    exit 1
  fi
  # The script's player took its car, after the test start's.
  if [ "$(sed -n "/LOADSCRIPT $1/,\$p" "$folder/Console.RTF" | grep -c "qxCreateHumanDriver: the local player [0-9]* takes car [1-9]")" -lt 1 ] ||
    grep -q "not found" "$folder/Console.RTF"; then
    echo "the script $1 did not start, or files of the sample folder were missing:" >&2
    cat "$folder/Console.RTF" >&2
    exit 1
  fi
}

# shot_file N: the path of the game's Nth screenshot.
shot_file() {
  printf '%s/Shot%04d.TGA' "$folder" "$1"
}
# wait_shot N: until the Nth screenshot is written whole (false when the game ended first or a minute passed).
wait_shot() {
  local file deadline=$((SECONDS + 60))
  file=$(shot_file "$1")
  until [ -f "$file" ] && [ "$(stat -c %s "$file")" -ge $((18 + 800 * 600 * 4)) ]; do
    kill -0 "$pid" 2>/dev/null || return 1
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.2
  done
}

# count SHOT LEFT TOP RIGHT BOTTOM CONDITION: the pixels of the rectangle (right and bottom excluded) for which
# the awk condition on r, g and b holds. Screenshots are 800 x 600 TGA files, rows from the bottom up.
count() {
  local shot=$1 left=$2 top=$3 right=$4 bottom=$5 condition=$6
  if [ "$(head -c 18 "$shot" 2>/dev/null | od -An -tx1 | tr -d ' \n')" != "000002000000000000000000200358022000" ]; then
    echo "no 800 x 600 screenshot $shot" >&2
    exit 1
  fi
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
expect() {
  if [ "$2" -lt "$3" ]; then
    echo "$1: $2 pixels, fewer than $3" >&2
    exit 1
  fi
}

# watch_rockets: from the first screenshot on, one every 0.15 s (by the clock, not by frames: the chopper fires its
# first burst a few simulated seconds in and the next ones a random while apart, so a count of frames would cover
# another stretch of the fight on a faster or slower machine) until one shows a rocket's cyan band, for a minute at
# most. Each is looked at as it comes; those without a rocket are emptied (not removed: the game names a screenshot
# after the first number that names no file).
rockets=0
watch_rockets() {
  local n=2 asked=1 producer
  wait_shot 1 || return 0
  (
    for asking in $(seq 400); do
      [ ! -e "$folder/rocket-seen" ] || break
      printf '%s' "{PrintScreen}" >>"$folder/keys"
      printf '%s\n' "$asking" >"$folder/shots-asked"
      sleep 0.15
    done
    touch "$folder/asking-done"
  ) &
  producer=$!
  while :; do
    asked=$(($(cat "$folder/shots-asked" 2>/dev/null || echo 0) + 1))
    if [ $n -gt $asked ]; then
      [ ! -e "$folder/asking-done" ] || break
      sleep 0.1
      continue
    fi
    if ! wait_shot $n; then
      echo "no screenshot $(shot_file $n)" >&2
      break
    fi
    if [ "$(count "$(shot_file $n)" 0 0 800 470 'g > r + 60 && b > r + 60')" -ge 5 ]; then
      rockets=$((rockets + 1))
      touch "$folder/rocket-seen"
      break
    fi
    : >"$(shot_file $n)"
    n=$((n + 1))
  done
  touch "$folder/rocket-seen"
  wait "$producer" || true
}
play Bosses "$idle$idle$idle{PrintScreen}" watch_rockets
first="$folder/Shot0001.TGA"
# The boulder's mossy stone fills the street ahead, above the car's roof (the traffic lights' green glow on the
# ground at the crossing is far brighter).
expect "the boulder on the street ahead" "$(count "$first" 330 190 470 280 'g > r + 8 && g > b + 15 && g < 130')" 300
# The chopper's olive body over the buildings on the left.
expect "the chopper" "$(count "$first" 100 0 400 220 'g > r + 5 && g > b + 15 && g < 130')" 100
# The mini-map: within its window at the bottom right, the streets' grey over the blocks' dark ground.
expect "the mini-map's streets" "$(count "$first" 696 496 776 576 'r > 120 && r < 200 && g - r < 10 && r - g < 10 && b > r')" 100
expect "the mini-map's ground" "$(count "$first" 696 496 776 576 'r < 70 && g < 80 && b < 90 && b > r + 5')" 1000
# The shadow: along the column through the car's right tail light, the rows just behind the bumper are darker than
# the road further back.
column=430
bumper=0
for y in $(seq 300 450); do
  if [ "$(count "$first" $column $y $((column + 1)) $((y + 1)) 'r > 100 && g < 60 && b < 60')" -eq 1 ]; then
    bumper=$y
  fi
done
if [ "$bumper" -eq 0 ]; then
  echo "no car in front of the camera in $first" >&2
  exit 1
fi
near=$(mean "$first" 400 $((bumper + 4)) 460 $((bumper + 12)))
far=$(mean "$first" 400 $((bumper + 26)) 460 $((bumper + 34)))
if [ $((near * 10)) -ge $((far * 7)) ]; then
  echo "no shadow behind the car in $first: $near behind the bumper, $far on the road further back" >&2
  exit 1
fi
# A rocket in flight: its cyan band in at least one of the shots taken while the chopper fires.
expect "shots with a rocket in flight" "$rockets" 1

play Race "$idle$idle$idle$idle$idle$idle{PrintScreen}"
shot="$folder/Shot0001.TGA"
# The HUD arrow, yellow, over the top left of the view; the gate's blue stripes at the end of the street.
expect "the checkpoint arrow" "$(count "$shot" 0 130 300 330 'r > 150 && g > 110 && b < 60 && r - b > 110')" 100
expect "the race gate" "$(count "$shot" 300 200 500 300 'b > r + 25 && b > g + 10 && b > 50')" 30
echo "the boulder, the chopper, the mini-map, the car's shadow and a rocket in flight showed in the bosses' mission; the race showed the checkpoint arrow and its next gate"
