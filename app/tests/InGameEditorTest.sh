#!/usr/bin/env bash
# Runs the game in test mode on a private X server (Xvfb through xvfb-run) in a copy of the sample folder that
# holds "Scripts\AutoLoad.qxScript", and types "MISSIONEDITOR" on its console: the mission editor starts inside
# the running game and opens that mission. Then "EXIT" is typed into the game window, whose frames the editor's
# loop now runs: the game stops, the editor's loop ends with it, the console command returns and the program shuts
# down in order with status 0. The editor kept the mission it opened in its recent list (a configuration folder
# inside the copy, never the user's own). Without any display the command cannot start the editor: it says so on
# the console and the game goes on to its EXIT.
# Usage: InGameEditorTest.sh MORVANE SAMPLE_DIR MISSION_FILE
set -euo pipefail
morvane=$1
sample=$2
mission=$3
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cp -r "$sample"/. "$folder"
mkdir -p "$folder/Scripts"
cp "$mission" "$folder/Scripts/AutoLoad.qxScript"

status=0
(cd "$folder" && XDG_CONFIG_HOME="$folder/config" XDG_DATA_HOME="$folder/player" NO_AT_BRIDGE=1 LP_NUM_THREADS=0 \
  SDL_AUDIODRIVER=dummy MORVANE_TEST_KEYS=$'`MISSIONEDITOR\nEXIT\n' timeout 200 \
  xvfb-run -a -s "-screen 0 1024x768x24" "$morvane" -F -M -W3 -TEST 2>"$folder/stderr.txt") || status=$?
if [ "$status" -ne 0 ]; then
  echo "morvane -TEST with the mission editor exited with status $status:" >&2
  cat "$folder/stderr.txt" >&2
  cat "$folder/Console.RTF" >&2 || true
  exit 1
fi
for line in "MISSIONEDITOR" "EXIT" "Shutting down\.\.\."; do
  if ! grep -q "$line" "$folder/Console.RTF"; then
    echo "Console.RTF does not hold \"$line\":" >&2
    cat "$folder/Console.RTF" >&2
    exit 1
  fi
done
if ! grep -rqs "AutoLoad.qxScript" "$folder/config"; then
  echo "the editor did not open Scripts/AutoLoad.qxScript (nothing in its recent list in $folder/config):" >&2
  find "$folder/config" -type f -print -exec cat {} \; >&2 || true
  cat "$folder/stderr.txt" >&2
  exit 1
fi
# Without a display (SDL's offscreen driver, no X server): the game survives the editor's failed start.
rm -rf "$folder/config" "$folder/Console.RTF"
status=0
(cd "$folder" && env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME="$folder/config" XDG_DATA_HOME="$folder/player" \
  LP_NUM_THREADS=0 SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy MORVANE_TEST_KEYS=$'`MISSIONEDITOR\nEXIT\n' \
  timeout 200 "$morvane" -F -M -W3 -TEST 2>"$folder/stderr.txt") || status=$?
if [ "$status" -ne 0 ] || ! grep -q "the editor could not start" "$folder/Console.RTF" \
  || ! grep -q "Shutting down\.\.\." "$folder/Console.RTF"; then
  echo "morvane -TEST without a display exited with status $status after MISSIONEDITOR:" >&2
  cat "$folder/stderr.txt" >&2
  cat "$folder/Console.RTF" >&2 || true
  exit 1
fi
echo "the mission editor started inside the game with the AutoLoad mission and ended with the game's EXIT; without a display the game went on"
