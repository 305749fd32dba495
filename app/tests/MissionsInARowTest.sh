#!/usr/bin/env bash
# Runs the real game binary without a display in a copy of the sample folder: missions one after another on the
# same city, as a tester starts them from the main menu's console. The test start plays the sample mission; Esc
# leaves for the main menu, whose console loads the sample race ("LOADSCRIPT Race"); Esc again, a mission whose
# script is not there ("LOADSCRIPT Nothing") is refused back to the main menu, and the sample mission is loaded
# once more. In each mission the console's "ENTITYDUMP" lists the scene: the city's objects are the same in all
# three (the city is loaded once and stays), and the sample mission played the second time holds exactly what it
# held the first time (nothing of the race or of its own first run is left). Each mission is shown with the city
# around the player's car.
# Usage: MissionsInARowTest.sh MORVANE SAMPLE_DIR
set -euo pipefail
morvane=$1
sample=$2
game_seconds=400
source "$(dirname "$0")/OneGame.sh"

# Each mission's screenshot and scene dump come once the log shows the mission taking over (the COUNT-th "Using
# Game") and its fade-in has had two and a half seconds; each next command once the main menu has taken over again.
# Waiting by the log and the clock, not by frames: a loaded machine runs so few frames a second that a fixed count of
# them lasts long enough for the race's rivals to start and ram the player's standing car into a wreck.
settle() {
  sleep 2.5
  alive
}
shoot_and_dump() {
  wait_for "qxEngine: Using Game" 300 "$1"
  settle
  shot
  type_keys "\`ENTITYDUMP"$'\n'"\`"
  wait_for "EntityDump complete" 60 "$1"
}
# console COMMAND: typed on the console once the main menu has taken over for the COUNT-th time.
console() {
  wait_for "qxEngine: Using Main" 60 "$2"
  type_keys "\`$1"$'\n'"\`"
}
start_game -F -M -W3 -TEST
shoot_and_dump 1
type_keys "{Escape}"
console "LOADSCRIPT Race" 1
shoot_and_dump 2
type_keys "{Escape}"
console "LOADSCRIPT Nothing" 2
console "LOADSCRIPT Sample" 3
shoot_and_dump 3
exit_game

# Three starts on the one city: the sample mission, the race, the sample mission again; the missing script was
# refused without blocking the next load.
[ "$(grep -ci 'Scripts\\\\sample\.qxScript started with 1 root objects' "$log")" -eq 2 ] ||
  fail "the sample mission did not start twice:"
[ "$(grep -ci 'Scripts\\\\race\.qxScript started with 1 root objects' "$log")" -eq 1 ] ||
  fail "the race did not start after the sample mission:"
grep -q 'Scripts\\\\NOTHING\.qxScript: the script does not exist; back to the main menu' "$log" ||
  fail "the missing script was not refused:"
if grep -q "is still loading\|Command not recognized" "$log"; then
  # What was refused, with the lines before it: the log's tail alone rarely reaches back to it.
  sed -e 's/\r$//' -e 's/\\par$//' "$log" | grep -av "EntityType\|^$" | grep -a -B12 "is still loading\|Command not recognized" >&2 || true
  fail "a LOADSCRIPT was not taken:"
fi
[ "$(grep -c 'World\.QXW loaded: 28 static and 10 named objects' "$log")" -eq 3 ] ||
  fail "the city was not there whole for every mission:"

# The scene of each mission as "class count" lines, sorted.
scene() {
  awk -v n="$1" '/\\cf0 ENTITYDUMP\\par/ { k++ } k == n && /EntityType: Name = / { sub(/.*Name = /, ""); sub(/\\par.*/, ""); name = $0 }
    k == n && /EntityType: Count = / { sub(/.*Count = /, ""); sub(/\\par.*/, ""); print name, $0 }' "$log" | sort
}
first=$(scene 1)
race=$(scene 2)
again=$(scene 3)
[ -n "$first" ] && [ -n "$race" ] && [ -n "$again" ] || fail "ENTITYDUMP did not list the three scenes:"
city='^(qxWorldGeometry|qxWorldRender|qxWorldObject|qxDynamicObject|qxTLGroup|qxDecoObject|qxAmbientSound|qxLensFlare|qxDecalRenderer|qxCarShadow|qxParticleGroupImpl) '
for other in "$race" "$again"; do
  if [ "$(grep -E "$city" <<<"$first")" != "$(grep -E "$city" <<<"$other")" ] || [ -z "$(grep -E "$city" <<<"$first")" ]; then
    echo "the city's objects differ between missions:" >&2
    diff <(grep -E "$city" <<<"$first") <(grep -E "$city" <<<"$other") >&2 || true
    exit 1
  fi
done
# The mission's own objects (its script's classes, one session) are what the first run had: nothing is left over.
script='^(qxScriptGame|qxStartTrigger|qxCreateCar|qxCreateHumanDriver|qxTimeTrigger|qxCountTrigger|qxControlItem|qxCreateCamera|qxSpawnPedestrians|qxSpawnTraffic|qxCreateAIDriver|qxCheckpoint|qxFinish) '
if [ "$(grep -E "$script" <<<"$first")" != "$(grep -E "$script" <<<"$again")" ]; then
  echo "the sample mission played again holds other objects than the first time:" >&2
  diff <(grep -E "$script" <<<"$first") <(grep -E "$script" <<<"$again") >&2 || true
  exit 1
fi
[ "$(grep -c '^qxScriptGame 1$' <<<"$race")" -eq 1 ] || fail "the race's scene does not hold exactly one session:"

# Each mission shows the city: the sky above the skyline and the city's streets below it, and the HUD's dial.
# (pixel gives blue, green and red in hex.)
for name in Shot0001 Shot0002 Shot0003; do
  file="$folder/$name.TGA"
  [ -f "$file" ] || fail "no screenshot $name"
  for x in 10 400 790; do
    if [ "$(pixel "$file" $x 60)" = "000000" ] || [ "$(pixel "$file" $x 60)" = "$(pixel "$file" $x 440)" ]; then
      fail "$name does not show the city at $x"
    fi
  done
  dial=$(pixel "$file" 120 540)
  [ $((16#${dial:0:2})) -ge 60 ] || fail "$name shows no driver HUD"
done
echo "the sample mission, the sample race and the sample mission again were played on the one city; a missing script was refused on the way"
