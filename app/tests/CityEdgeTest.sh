#!/usr/bin/env bash
# No car leaves the sample city: the real game binary without a display (SDL's offscreen video driver), in a copy of
# the sample folder, started with the developer commands. Each mission named is loaded from the main menu's console
# ("LOADSCRIPT NAME"), once for each heading: the up arrow held (ahead, along the street the mission starts the car
# on), the down arrow held (backwards) and the up arrow with the left arrow held for its first second (off to one
# side). Each is held for 30 seconds while the console's "CAMLOC" says every few seconds where the chase
# camera is, which follows the car and never passes a wall. Every place it names must lie inside the city's
# ground, above it, and the car must have come near an edge of the city at least once for each mission (the
# streets the missions start on run straight to the city's edges). A mission may end on its own before the 30
# seconds are out (the prologue at its gate, the sample mission at the player's wreck): the places told until then
# count.
# Usage: CityEdgeTest.sh MORVANE SAMPLE_DIR MISSION...
set -euo pipefail
morvane=$1
sample=$2
shift 2
game_seconds=1200
source "$(dirname "$0")/OneGame.sh"
start_game -F -M -W3 -TEST

# The city's ground reaches 1000 from its centre along x and z; its edge houses stand inside that.
half=1000
# Nearer an edge than this, the camera tells of a car that drove into the edge's houses.
near=800

# The layer that took over last.
current() {
  grep -a "qxEngine: Using " "$log" 2>/dev/null | tail -n 1 | sed -e 's/.*qxEngine: Using \([A-Za-z]*\).*/\1/'
}
wait_on() {
  local deadline=$((SECONDS + $2))
  until [ "$(current)" = "$1" ]; do
    alive
    [ $SECONDS -lt $deadline ] || fail "the game did not come to the layer $1 within $2 s (it runs $(current))"
    sleep 0.2
  done
}
# The camera places the log holds, one "x y z" line each.
places() {
  sed -e 's/\r$//' "$log" | { grep -a "Pos = " || true; } |
    sed -e 's/.*Pos = \([-0-9.]*\), \([-0-9.]*\), \([-0-9.]*\).*/\1 \2 \3/'
}

wait_for "Sample.qxScript started with" 300
# Esc reaches the game only once its layer runs.
wait_on Game 120
settle 2
for mission in "$@"; do
  reached=0
  for heading in ahead back aside; do
    # From the game (or, after a wreck, the credits) to the main menu, and the mission loaded from its console.
    menus=$(grep -ac "qxEngine: Using Main" "$log") || true
    type_keys "{Escape}"
    wait_for "qxEngine: Using Main" 120 $((menus + 1))
    settle 2
    starts=$(grep -ac "Scripts\\\\\\\\${mission^^}\.qxScript started with" "$log") || true
    type_keys "\`LOADSCRIPT $mission"$'\n'"\`"
    wait_for "Scripts\\\\\\\\${mission^^}\.qxScript started with" 300 $((starts + 1))
    wait_on Game 120
    settle 3
    before=$(places | wc -l)
    case $heading in
    ahead) type_keys "{+Up}" ;;
    back) type_keys "{+Down}" ;;
    aside)
      type_keys "{+Up}{+Left}"
      settle 1
      type_keys "{-Left}"
      ;;
    esac
    # Thirty seconds of the held key, the camera's place asked every three; a wreck ends the mission early (its
    # game over leaves the city for the credits), and the places asked until then count.
    deadline=$((SECONDS + 30))
    while [ $SECONDS -lt $deadline ] && [ "$(current)" = Game ]; do
      type_keys "\`CAMLOC"$'\n'"\`"
      settle 3
    done
    type_keys "{-Up}{-Down}"
    seen=$(places | tail -n +$((before + 1)))
    [ -n "$seen" ] || fail "$mission ($heading): the camera's place was never told"
    outside=$(echo "$seen" | awk -v h=$half '{ if ($1 <= -h || $1 >= h || $3 <= -h || $3 >= h || $2 < 0) print }')
    [ -z "$outside" ] || fail "$mission ($heading): the car left the city; the camera stood at: $outside"
    if echo "$seen" | awk -v n=$near '{ if ($1 <= -n || $1 >= n || $3 <= -n || $3 >= n) found = 1 } END { exit !found }'; then
      reached=1
    fi
    echo "$mission ($heading): $(echo "$seen" | wc -l) places, all in the city"
  done
  [ "$reached" -eq 1 ] || fail "$mission: the car never came near an edge of the city"
done
exit_game
echo "in every mission named and every heading tried, 30 s of held throttle kept the car inside the city's edges"
