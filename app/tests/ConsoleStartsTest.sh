#!/usr/bin/env bash
# Runs the real game binary without a display in a copy of the sample folder: the console's test starts, as a tester
# types them. The test start plays the sample mission (its scene listed with "ENTITYDUMP"); Esc leaves for the main
# menu, where "PCPATH Rush" is refused with a line (it runs in a game) and "LOADSCRIPT Rush" plays the sample Rush
# with the test start's players: the player drives the first car, with the HUD. In that game "PCPATH Rush" plays the
# Rush again with four computer racers; Esc, and "LOADSCRIPT Sample" from the main menu plays the sample mission with
# its car, its file read whole and its scene what the test start's was: nothing of the Rush or of the command is
# left. Last, "LOADSCRIPT Rush" in that game, at four times the clock's pace (its minute is waited out, and only its
# end is looked at), runs to the Rush's end, which leads a game not started by Single player to the multiplayer
# browser.
# Usage: ConsoleStartsTest.sh MORVANE SAMPLE_DIR
set -euo pipefail
morvane=$1
sample=$2
game_seconds=600
source "$(dirname "$0")/OneGame.sh"

# The HUD's speed dial at the bottom left: the local player sits in a car (pixel gives blue, green and red in hex).
driving() {
  local dial
  dial=$(pixel "$1" 120 540)
  [ $((16#${dial:0:2})) -ge 60 ]
}
# console COMMAND: typed on the console once the COUNT-th layer named LAYER has taken over.
console() {
  wait_for "qxEngine: Using $2" 300 "$3"
  type_keys "\`$1"$'\n'"\`"
}
dump() {
  type_keys "\`ENTITYDUMP"$'\n'"\`"
  wait_for "EntityDump complete" 60 "$1"
}
# A mission's car with the HUD, shot until the load's fade has passed.
shows_a_car() {
  shoot driving || fail "$1: the HUD shows no car in $shot"
}

start_game -F -M -W3 -TEST
wait_for "qxEngine: Using Game" 300
shows_a_car "the test start"
dump 1
type_keys "{Escape}"
console "PCPATH Rush" Main 1
wait_for "PCPATH runs in a game" 60
type_keys "\`LOADSCRIPT Rush"$'\n'"\`"
wait_for "qxEngine: Using Game" 300 2
wait_for "qxRushCreatePlayer: Player 1 (Oskel) drives car" 60
shows_a_car "LOADSCRIPT Rush"
type_keys "\`PCPATH Rush"$'\n'"\`"
wait_for "qxRushCreatePlayer: Player 4 ([A-Za-z]*) drives car" 60 2
type_keys "{Escape}"
console "LOADSCRIPT Sample" Main 2
wait_for "qxEngine: Using Game" 300 3
shows_a_car "LOADSCRIPT Sample after PCPATH"
dump 2
console "T 4" Game 3
type_keys "\`LOADSCRIPT Rush"$'\n'"\`"
wait_for "qxEngine: Using MPMenu" 300
exit_game

if grep -a "is already in use\|is damaged\|cannot be read whole" "$log" >&2; then
  fail "a mission's objects met what an earlier game or command left:"
fi
# The mission's objects of each dump as "class count" lines, sorted: the script's, the session's, the players' and
# the Rush's racers, the same both times (the cars, their drivers and the crowd come and go with time and the view).
scene() {
  awk -v n="$1" '/\\cf0 ENTITYDUMP\\par/ { k++ } k == n && /EntityType: Name = / { sub(/.*Name = /, ""); sub(/\\par.*/, ""); name = $0 }
    k == n && /EntityType: Count = / { sub(/.*Count = /, ""); sub(/\\par.*/, ""); print name, $0 }' "$log" |
    grep -E '^(qx[A-Za-z]*Trigger|qxCreate[A-Za-z]*|qxSpawn[A-Za-z]*|qxControlItem|qxCheckpoint|qxFinish|qxRush[A-Za-z]*|qxScriptGame|qxRaceDriver) ' |
    sort
}
first=$(scene 1)
again=$(scene 2)
[ -n "$first" ] || fail "ENTITYDUMP did not list the sample mission's scene:"
if [ "$first" != "$again" ]; then
  echo "the sample mission after the Rush and PCPATH holds other objects than at the test start:" >&2
  diff <(echo "$first") <(echo "$again") >&2 || true
  exit 1
fi
echo "the console's starts: PCPATH refused on the main menu, the Rush played with a car and to its end, and the sample mission whole after PCPATH"
