#!/usr/bin/env bash
# Runs the real game binary without a display (SDL's offscreen video driver) in a copy of the sample folder,
# twice: once to the main menu (Enter stops the intro movie) and once with the test start, which loads the
# sample city and plays in it. Each run opens the console with the grave key, types "EXIT" and Enter through
# SDL's own event queue, and must exit in order with a console log that ends with the shutdown line; the first
# must also have written the player's settings into the profile folder (here inside the copy, never the user's
# own). llvmpipe draws on the calling thread and Mesa keeps no shader cache, so no driver thread can race the
# leak check at exit.
# Usage: EndToEndTest.sh MORVANE SAMPLE_DIR
set -euo pipefail
morvane=$1
sample=$2
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT

# play KEYS SWITCHES...: one run in a fresh copy of the sample folder; its Console.RTF is left there.
play() {
  local keys=$1
  shift
  rm -rf "$folder"/*
  cp -r "$sample"/. "$folder"
  local status=0
  (cd "$folder" && XDG_DATA_HOME="$folder/player" LP_NUM_THREADS=0 MESA_SHADER_CACHE_DISABLE=true SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
    MORVANE_TEST_KEYS=$keys timeout 120 "$morvane" "$@") || status=$?
  if [ "$status" -ne 0 ]; then
    echo "morvane $* exited with status $status" >&2
    exit 1
  fi
  if [ ! -f "$folder/Console.RTF" ]; then
    echo "morvane $*: no Console.RTF was written" >&2
    exit 1
  fi
  if ! grep -q "Shutting down\.\.\." "$folder/Console.RTF"; then
    echo "morvane $*: Console.RTF does not hold the shutdown line:" >&2
    cat "$folder/Console.RTF" >&2
    exit 1
  fi
  # The console, not a timeout or a close, ended the run: the command was typed into it.
  if ! grep -q "EXIT" "$folder/Console.RTF"; then
    echo "morvane $*: Console.RTF does not show the typed EXIT command" >&2
    exit 1
  fi
  # Everything the start-up loads (the game world's textures and unit box, the city) is in the sample folder.
  if grep -q "not found" "$folder/Console.RTF"; then
    echo "morvane $*: the start-up missed files of the sample folder:" >&2
    grep "not found" "$folder/Console.RTF" >&2
    exit 1
  fi
}

play $'\n`EXIT\n' -F -W3
# The settings file: "QX2", version 0x10000002.
profile="$folder/player/morvane/Misc/Config.ZKS"
if [ "$(head -c 7 "$profile" 2>/dev/null | od -An -tx1 | tr -d ' \n')" != "51583202000010" ]; then
  echo "the settings file was not written to $profile" >&2
  exit 1
fi
# The sample intro movie opened and played.
if grep -q "qxMoviePlayer:" "$folder/Console.RTF"; then
  echo "the intro movie did not play:" >&2
  grep "qxMoviePlayer:" "$folder/Console.RTF" >&2
  exit 1
fi

play $'`EXIT\n' -F -M -W3 -TEST
if ! grep -q "World.QXW loaded: 24 static and 10 named objects" "$folder/Console.RTF"; then
  echo "the test start did not load the sample city:" >&2
  cat "$folder/Console.RTF" >&2
  exit 1
fi
echo "morvane started, took EXIT from the console and shut down, at the menu and in the sample city; it wrote its settings"
