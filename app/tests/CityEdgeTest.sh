#!/usr/bin/env bash
# No car leaves the sample city: the real game binary without a display (SDL's offscreen video driver), in a copy of
# the sample folder, started with the developer commands. Each mission named is loaded from the main menu's console
# ("LOADSCRIPT NAME"), once for each heading: the up arrow held (ahead, along the street the mission starts the car
# on), the down arrow held (backwards) and the up arrow with the left arrow held for its first second (off to one
# side); the mission is paused (the Pause key) from its first frames until the keys go down, while "CAMLOC" tells
# where it starts. Each is held for 30 seconds of game time while the console's "CAMLOC" says every three where the
# chase camera is, which follows the car and never passes a wall, and the log says where the player's car last stood
# on the ground whenever it respawns (a car that struck an edge's houses hard enough to lose control is put back on a
# road node before the next "CAMLOC" may see it there). Every place named must lie inside the city's ground, above
# it, and the car must have come near an edge of the city at least once for each mission (the streets the missions
# start on run straight to the city's edges). Each respawn must put the car back on a street's asphalt within 200 of
# where it was lost, facing along the street. A mission may end on its own before the 30 seconds are out (the
# prologue at its gate, the sample mission at the player's wreck, the race when its car is out of time at its first
# gate): the places told until then count.
# The engine's time scale ("T 2") runs the game at twice the clock's pace: the world still simulates in its fixed
# steps, only twice as many of them each second, so 30 s of game time pass in 15 s on the clock as long as a frame
# takes under half a second (the world simulates at most one second a frame). The frames the keys take tell: each
# "CAMLOC" is nine keys, one a frame, and its answer must come before nine such frames are out, or the hold is
# lengthened by the time the game fell behind.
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
# Where the player's car last stood on the ground before each of its respawns, one "x y z" line each.
lost_places() {
  sed -e 's/\r$//' "$log" | { grep -a "qxCar: the local car, last on the ground at " || true; } |
    sed -e 's/.*last on the ground at \([-0-9.]*\), \([-0-9.]*\), \([-0-9.]*\),.*/\1 \2 \3/'
}

# Each respawn as "lost_x lost_z back_x back_z facing_x facing_z".
respawns() {
  sed -e 's/\r$//' "$log" | { grep -a "qxCar: the local car, last on the ground at " || true; } |
    sed -e 's/.*last on the ground at \([-0-9.]*\), [-0-9.]*, \([-0-9.]*\), respawns at \([-0-9.]*\), [-0-9.]*, \([-0-9.]*\) facing \([-0-9.]*\), \([-0-9.]*\).*/\1 \2 \3 \4 \5 \6/'
}
# The respawns (as respawns gives them) farther than 200 from where the car was lost, off the streets' asphalt (the
# streets' middles lie 500 apart from the centre, each 100 wide, up to the edge's houses 980 out) or not facing along
# a street. A car lost inside a block, away from every street, may come back no nearer than the lanes (25 from a
# street's middle): the 200 count from the nearest of them.
astray() {
  awk '{
    d = sqrt(($1 - $3) ^ 2 + ($2 - $4) ^ 2)
    off = 1e9
    for (line = -500; line <= 500; line += 500) {
      x = $1 - line; if (x < 0) x = -x
      z = $2 - line; if (z < 0) z = -z
      if (x < off) off = x
      if (z < off) off = z
    }
    off = off > 25 ? off - 25 : 0
    d -= off
    street = 0
    for (line = -500; line <= 500; line += 500) if (($3 - line) ^ 2 <= 2500 || ($4 - line) ^ 2 <= 2500) street = 1
    if ($3 <= -980 || $3 >= 980 || $4 <= -980 || $4 >= 980) street = 0
    along = ($5 ^ 2 >= 0.98 || $6 ^ 2 >= 0.98)
    if (d > 200 || !street || !along) print
  }'
}

# The clock in milliseconds.
now() {
  local t=${EPOCHREALTIME/./}
  echo $((t / 1000))
}
# game_pause GAME_SECONDS: that much game time at the engine's time scale, the game watched meanwhile.
scale=2
game_pause() {
  local deadline=$(($(now) + $1 * 1000 / scale))
  while [ "$(now)" -lt $deadline ]; do
    alive
    sleep 0.1
  done
}
# The place the camera stands at, asked on the console; waits for the answer and says how long it took (ms).
ask_place() {
  local asked start=$(now) deadline=$((SECONDS + 60))
  asked=$(grep -ac "Pos = " "$log") || true
  type_keys "\`CAMLOC"$'\n'"\`"
  until [ "$(grep -ac "Pos = " "$log")" -gt "$asked" ]; do
    alive
    [ "$(current)" = Game ] || break
    [ $SECONDS -lt $deadline ] || fail "the console did not answer CAMLOC within 60 s"
    sleep 0.05
  done
  echo $(($(now) - start))
}

wait_for "Sample.qxScript started with" 300
# Esc reaches the game only once its layer runs.
wait_on Game 120
# The console says each line it takes.
type_keys "\`T $scale"$'\n'"\`"
wait_for " T $scale\\\\par" 60
game_pause 2
for mission in "$@"; do
  reached=0
  for heading in ahead back aside; do
    # From the game (or, after a wreck, the credits) to the main menu, and the mission loaded from its console.
    menus=$(grep -ac "qxEngine: Using Main" "$log") || true
    type_keys "{Escape}"
    wait_for "qxEngine: Using Main" 120 $((menus + 1))
    game_pause 2
    starts=$(grep -ac "Scripts\\\\\\\\${mission^^}\.qxScript started with" "$log") || true
    type_keys "\`LOADSCRIPT $mission"$'\n'"\`"
    wait_for "Scripts\\\\\\\\${mission^^}\.qxScript started with" 300 $((starts + 1))
    wait_on Game 120
    # The world is paused (the Pause key) as soon as the mission runs, and goes on with the heading's keys: a
    # mission's own clock (the race's twenty seconds to its first gate, after which the car is out of the race and
    # stands) must not run while the test asks and waits, which on a loaded machine took the game many seconds,
    # at one second of game time a frame; the race's car then never came near an edge.
    type_keys "{Pause}"
    # Where it starts, told before a mission that ends at a gate ahead can end; the console is closed well before
    # the throttle.
    before=$(places | wc -l)
    lost_before=$(lost_places | wc -l)
    ask_place >/dev/null
    game_pause 3
    case $heading in
    ahead) type_keys "{Pause}{+Up}" ;;
    back) type_keys "{Pause}{+Down}" ;;
    aside)
      type_keys "{Pause}{+Up}{+Left}"
      game_pause 1
      type_keys "{-Left}"
      ;;
    esac
    # Thirty seconds of game time with the key held, the camera's place asked every three; a wreck ends the
    # mission early (its game over leaves the city for the credits), and the places asked until then count. The
    # nine keys of a "CAMLOC" take nine frames: an answer later than nine frames of half a second each says the
    # game fell behind the time scale, and the hold is lengthened by as much.
    held=$(now)
    deadline=$((held + 30000 / scale))
    while [ "$(now)" -lt $deadline ] && [ "$(current)" = Game ]; do
      slot=$(($(now) + 3000 / scale))
      took=$(ask_place)
      [ "$took" -le 4500 ] || deadline=$((deadline + took - 4500))
      while [ "$(now)" -lt $slot ] && [ "$(current)" = Game ]; do
        alive
        sleep 0.1
      done
    done
    type_keys "{-Up}{-Down}"
    seen=$(places | tail -n +$((before + 1)))
    [ -n "$seen" ] || fail "$mission ($heading): the camera's place was never told"
    lost=$(lost_places | tail -n +$((lost_before + 1)))
    came_back=$(respawns | tail -n +$((lost_before + 1)))
    far=$(echo -n "$came_back" | astray)
    [ -z "$far" ] || fail "$mission ($heading): a respawn (lost x z, back x z, facing x z) put the car far from where it was lost, off the streets or across them: $far"
    if [ -n "$lost" ]; then seen="$seen"$'\n'"$lost"; fi
    outside=$(echo "$seen" | awk -v h=$half '{ if ($1 <= -h || $1 >= h || $3 <= -h || $3 >= h || $2 < 0) print }')
    [ -z "$outside" ] || fail "$mission ($heading): the car left the city; the camera stood at: $outside"
    if echo "$seen" | awk -v n=$near '{ if ($1 <= -n || $1 >= n || $3 <= -n || $3 >= n) found = 1 } END { exit !found }'; then
      reached=1
    fi
    echo "$mission ($heading): $(echo "$seen" | wc -l) places ($(echo -n "$lost" | grep -c '^' || true) before a respawn) in $(($(now) - held)) ms on the clock, all in the city"
  done
  [ "$reached" -eq 1 ] || fail "$mission: the car never came near an edge of the city"
done
exit_game
echo "in every mission named and every heading tried, 30 s of held throttle (game time) kept the car inside the city's edges"
