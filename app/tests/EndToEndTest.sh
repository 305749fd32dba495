#!/usr/bin/env bash
# Runs the real game binary without a display (SDL's offscreen video driver) in a copy of the sample folder,
# types Enter (which stops the intro movie), then the grave key, "EXIT" and Enter through SDL's own event
# queue, and checks for an orderly exit whose console log ends with the shutdown line and that the player's
# settings were written into the profile folder (here inside the copy, never the user's own). llvmpipe draws on the
# calling thread and Mesa keeps no shader cache, so no driver thread can race the leak check at exit.
# Usage: EndToEndTest.sh MORVANE SAMPLE_DIR
set -euo pipefail
morvane=$1
sample=$2
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cp -r "$sample"/. "$folder"
cd "$folder"

status=0
XDG_DATA_HOME="$folder/player" LP_NUM_THREADS=0 MESA_SHADER_CACHE_DISABLE=true SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy MORVANE_TEST_KEYS=$'\n`EXIT\n' \
  timeout 120 "$morvane" -F -W3 || status=$?
if [ "$status" -ne 0 ]; then
  echo "morvane exited with status $status" >&2
  exit 1
fi
if [ ! -f Console.RTF ]; then
  echo "no Console.RTF was written" >&2
  exit 1
fi
if ! grep -q "Shutting down\.\.\." Console.RTF; then
  echo "Console.RTF does not hold the shutdown line:" >&2
  cat Console.RTF >&2
  exit 1
fi
# The console, not a timeout or a close, ended the run: the command was typed into it.
if ! grep -q "EXIT" Console.RTF; then
  echo "Console.RTF does not show the typed EXIT command" >&2
  exit 1
fi
# The sample intro movie opened and played.
if grep -q "qxMoviePlayer:" Console.RTF; then
  echo "the intro movie did not play:" >&2
  grep "qxMoviePlayer:" Console.RTF >&2
  exit 1
fi
# Everything the start-up loads (the game world's textures and unit box among it) is in the sample folder.
if grep -q "not found" Console.RTF; then
  echo "the start-up missed files of the sample folder:" >&2
  grep "not found" Console.RTF >&2
  exit 1
fi
# The settings file: "QX2", version 0x10000002.
profile="$folder/player/morvane/Misc/Config.ZKS"
if [ "$(head -c 7 "$profile" 2>/dev/null | od -An -tx1 | tr -d ' \n')" != "51583202000010" ]; then
  echo "the settings file was not written to $profile" >&2
  exit 1
fi
echo "morvane started, took EXIT from the console, shut down and wrote its settings"
