#!/usr/bin/env bash
# The real game on a machine without a display: with no X or Wayland display named and no video driver asked
# for, it says there is no display and exits with status 1 at once, instead of running in a window nobody sees;
# asked for SDL's off-screen driver, it runs (and ends with the "EXIT" typed on its console).
# Usage: NoDisplayTest.sh MORVANE SAMPLE_DIR
set -euo pipefail
morvane=$1
sample=$2
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cp -r "$sample"/. "$folder"

status=0
(cd "$folder" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_DATA_HOME="$folder/player" \
  SDL_AUDIODRIVER=dummy MORVANE_TEST_KEYS=$'`EXIT\n' timeout 120 "$morvane" -F -M 2>"$folder/stderr.txt") || status=$?
if [ "$status" -ne 1 ] || ! grep -q "no window could be opened: is there a display?" "$folder/stderr.txt"; then
  echo "without a display the game ended with status $status and said:" >&2
  cat "$folder/stderr.txt" >&2
  exit 1
fi

status=0
(cd "$folder" && env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen XDG_DATA_HOME="$folder/player" \
  LP_NUM_THREADS=0 SDL_AUDIODRIVER=dummy MORVANE_TEST_KEYS=$'{}{}`EXIT\n' \
  timeout 240 "$morvane" -F -M 2>"$folder/stderr.txt") || status=$?
if [ "$status" -ne 0 ] || ! grep -q "Shutting down\.\.\." "$folder/Console.RTF"; then
  echo "asked for the off-screen driver the game ended with status $status:" >&2
  cat "$folder/stderr.txt" >&2
  exit 1
fi
echo "without a display the game said so and ended; with the off-screen driver asked for it ran"
