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
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cp -r "$sample"/. "$folder"

idle='{}{}{}{}{}'
hold=""
for _ in 1 2 3 4 5; do hold="$hold$idle$idle"; done
loading=""
for _ in $(seq 40); do loading="$loading$idle"; done
dump="\`ENTITYDUMP"$'\n'"\`"
keys="$loading{PrintScreen}$idle$dump$idle{Escape}$hold\`LOADSCRIPT Race"$'\n'"\`$loading{PrintScreen}$idle$dump$idle"
keys="$keys{Escape}$hold\`LOADSCRIPT Nothing"$'\n'"\`$hold\`LOADSCRIPT Sample"$'\n'"\`$loading{PrintScreen}$idle$dump$idle"
keys="$keys\`EXIT"$'\n'
status=0
(cd "$folder" && XDG_DATA_HOME="$folder/player" LP_NUM_THREADS=0 MESA_SHADER_CACHE_DISABLE=true \
  SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy MORVANE_TEST_KEYS=$keys timeout 400 "$morvane" -F -M -W3 -TEST) ||
  status=$?
log="$folder/Console.RTF"
fail() {
  echo "$1" >&2
  cat "$log" >&2 || true
  exit 1
}
if [ "$status" -ne 0 ] || ! grep -q "Shutting down\.\.\." "$log"; then
  fail "morvane exited with status $status or without its shutdown line:"
fi

# Three starts on the one city: the sample mission, the race, the sample mission again; the missing script was
# refused without blocking the next load.
[ "$(grep -ci 'Scripts\\\\sample\.qxScript started with 1 root objects' "$log")" -eq 2 ] ||
  fail "the sample mission did not start twice:"
[ "$(grep -ci 'Scripts\\\\race\.qxScript started with 1 root objects' "$log")" -eq 1 ] ||
  fail "the race did not start after the sample mission:"
grep -q 'Scripts\\\\NOTHING\.qxScript: the script does not exist; back to the main menu' "$log" ||
  fail "the missing script was not refused:"
if grep -q "is still loading\|Command not recognized" "$log"; then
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

# pixel FILE X Y: "blue green red" of the pixel at X, Y from the top of an uncompressed TGA stored bottom up.
pixel() {
  local width height
  width=$(od -An -tu2 -j12 -N2 "$1" | tr -d ' ')
  height=$(od -An -tu2 -j14 -N2 "$1" | tr -d ' ')
  od -An -tu1 -j$((18 + ((height - 1 - $3) * width + $2) * 4)) -N3 "$1" | xargs
}
# Each mission shows the city: the sky above the skyline and the city's streets below it, and the HUD's dial.
for shot in Shot0001 Shot0002 Shot0003; do
  file="$folder/$shot.TGA"
  [ -f "$file" ] || fail "no screenshot $shot"
  for x in 10 400 790; do
    if [ "$(pixel "$file" $x 60)" = "0 0 0" ] || [ "$(pixel "$file" $x 60)" = "$(pixel "$file" $x 440)" ]; then
      fail "$shot does not show the city at $x"
    fi
  done
  read -r blue _ _ <<<"$(pixel "$file" 120 540)"
  [ "$blue" -ge 60 ] || fail "$shot shows no driver HUD"
done
echo "the sample mission, the sample race and the sample mission again were played on the one city; a missing script was refused on the way"
