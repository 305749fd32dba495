#!/usr/bin/env bash
# The real game on a machine without a display: with no X or Wayland display named and no video driver asked
# for, it says there is no display and exits with status 1 at once, instead of running in a window nobody sees;
# asked for SDL's off-screen driver, it runs (and ends with the "EXIT" typed on its console). In the window without
# a window system (MORVANE_WINDOW=headless) it takes the typed keys too: it goes past the intro to the main menu and
# shoots it, and a TERM signal, as a terminal's interrupt or a `timeout` sends, ends it in order.
# Usage: NoDisplayTest.sh MORVANE SAMPLE_DIR
set -euo pipefail
morvane=$1
sample=$2
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cp -r "$sample"/. "$folder"
source "$(dirname "$0")/WaitOnGame.sh"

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
status=0
: >"$folder/keys"
rm -f "$folder"/Console.RTF "$folder"/Shot*.TGA
(cd "$folder" && exec env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER MORVANE_WINDOW=headless \
  XDG_DATA_HOME="$folder/player" LP_NUM_THREADS=0 SDL_AUDIODRIVER=dummy MORVANE_TEST_KEYS=$'\n' \
  MORVANE_TEST_KEYS_FILE="$folder/keys" timeout -k 10 240 "$morvane" -F -M 2>"$folder/stderr.txt") &
pid=$!
# The menu's picture once it shows (dark blue at the top): shots until one does, as the menu fades in by the clock.
menu_picture() {
  local top
  top=$(pixel "$1" 400 10)
  [ "${top:0:2}" \> "2f" ] && [ "${top:0:2}" \> "${top:4:2}" ]
}
if ! shoot menu_picture; then
  echo "in the headless window the game never showed the main menu (the last shot, BGR at 400,10:" \
    "$(pixel "$shot" 400 10 2>/dev/null || echo none)):" >&2
  kill -KILL "$pid" 2>/dev/null || true
  cat "$folder/stderr.txt" >&2
  exit 1
fi
game=$(ps -o pid= --ppid "$pid" | tr -d ' ')
if [ -n "$game" ]; then kill -TERM "$game" 2>/dev/null || true; fi
wait "$pid" || status=$?
if [ "$status" -ne 0 ] || ! grep -q "Shutting down\.\.\." "$folder/Console.RTF"; then
  echo "in the headless window the game, sent TERM, ended with status $status:" >&2
  cat "$folder/stderr.txt" >&2
  exit 1
fi
echo "without a display the game said so and ended; with the off-screen driver asked for it ran; in the headless" \
  "window it showed the main menu and ended on TERM"
