#!/usr/bin/env bash
# Runs the real game binary without a display (SDL's offscreen video driver) in a copy of the sample folder,
# twice. The first run goes to the main menu (Enter stops the intro movie), takes a screenshot of it and one of
# the credits page, and ends with "EXIT" typed on the console; it must have written the player's settings into the profile folder (here
# inside the copy, never the user's own). The second run is the test start: from the main menu the sample
# mission loads behind the load screen's bar; in the city the player drives the sample car forward while the up
# arrow is held, pauses, and leaves to the main menu with Esc, where the menu's Quit item (up from continue)
# ends the program. Screenshots of the city with the driver HUD, of the car under way and of the menus are checked
# by their pixels (the city is lit, not a black silhouette; the menu shows its picture and its captions). Each
# run must exit in order with a console log that ends with the shutdown line. llvmpipe draws on the calling
# thread and Mesa keeps no shader cache, so no driver thread can race the leak check at exit.
# A new player's way through the prologue to the select screen is CareerEndToEndTest.sh.
# Usage: EndToEndTest.sh MORVANE SAMPLE_DIR
set -euo pipefail
morvane=$1
sample=$2
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT

# play ENDING KEYS SWITCHES...: one run in a fresh copy of the sample folder, ended by the console's "EXIT"
# (ENDING console) or the main menu's Quit item (ENDING menu); its Console.RTF is left there. When $watch names a
# function, it runs beside the game and may type more keys by appending them to "$folder/keys".
watch=""
play() {
  local ending=$1
  local keys=$2
  shift 2
  rm -rf "${folder:?}"/*
  cp -r "$sample"/. "$folder"
  : >"$folder/keys"
  local status=0
  (cd "$folder" && XDG_DATA_HOME="$folder/player" LP_NUM_THREADS=0 MESA_SHADER_CACHE_DISABLE=true SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
    MORVANE_TEST_KEYS=$keys MORVANE_TEST_KEYS_FILE="$folder/keys" exec timeout 240 "$morvane" "$@") &
  pid=$!
  if [ -n "$watch" ]; then "$watch"; fi
  wait "$pid" || status=$?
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
  if [ "$ending" = console ] && ! grep -q "EXIT" "$folder/Console.RTF"; then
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

# The main menu: its picture (dark blue, brightening toward the top), its captions in white, the continue
# item hidden.
# pixel FILE X Y: the 32-bit pixel (hex BGRA bytes) at X, Y counted from the top of an uncompressed TGA whose
# rows run from the bottom up.
pixel() {
  local width height
  width=$(od -An -tu2 -j12 -N2 "$1" | tr -d ' ')
  height=$(od -An -tu2 -j14 -N2 "$1" | tr -d ' ')
  od -An -tx1 -j$((18 + ((height - 1 - $3) * width + $2) * 4)) -N3 "$1" | tr -d ' \n'
}
# rows FILE TOP BOTTOM: the pixels of the rows TOP to BOTTOM counted from the top, one "blue green red alpha" line each.
rows() {
  local width height
  width=$(od -An -tu2 -j12 -N2 "$1" | tr -d ' ')
  height=$(od -An -tu2 -j14 -N2 "$1" | tr -d ' ')
  od -An -v -tu1 -w4 -j$((18 + (height - 1 - $3) * width * 4)) -N$((($3 - $2 + 1) * width * 4)) "$1"
}
# dark FILE TOP BOTTOM: the share in per cent of near-black pixels (no channel above 24) in those rows.
dark() {
  rows "$@" | awk '{ n++; if ($1 <= 24 && $2 <= 24 && $3 <= 24) d++ } END { print int(100 * d / n) }'
}
# bright FILE TOP BOTTOM: the number of near-white pixels (every channel 200 or more) in those rows.
bright() {
  rows "$@" | awk '{ if ($1 >= 200 && $2 >= 200 && $3 >= 200) n++ } END { print n + 0 }'
}
# mainmenu FILE: the main menu's picture (dark blue at the top) and its captions in white.
mainmenu() {
  local top
  top=$(pixel "$1" 400 10)
  if [ "${top:0:2}" \< "30" ] || [ "${top:0:2}" \< "${top:4:2}" ]; then
    echo "the main menu in $1 does not show its dark blue picture at 400,10: $top" >&2
    exit 1
  fi
  if [ "$(bright "$1" 150 450)" -lt 500 ]; then
    echo "the main menu in $1 shows no captions" >&2
    exit 1
  fi
}

# faded_in TEXT [COUNT [SECONDS]]: once the game's log holds TEXT (a layer taking over) COUNT times, the layer's
# fade-in (a second by the clock for the menus) is given SECONDS (1.5) more; false when the game ended first or a
# minute passed. A count of frames would end mid-fade on a machine that draws the menu fast.
faded_in() {
  local deadline=$((SECONDS + 60)) seen
  while :; do
    seen=$(grep -c "$1" "$folder/Console.RTF" 2>/dev/null) || true
    [ "${seen:-0}" -lt "${2:-1}" ] || break
    kill -0 "$pid" 2>/dev/null || return 1
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.2
  done
  sleep "${3:-1.5}"
}
# The first run's keys once the main menu and then the credits have faded in: a screenshot of each, down from single
# player past multiplayer and options to the credits, and out of them with Esc. EXIT ends the run in any case.
menu_and_credits() {
  if faded_in "qxEngine: Using Main"; then
    printf '%s' "{PrintScreen}{Down}{}{}{}{}{Down}{}{}{}{}{Down}{}{}{}{}"$'\n' >>"$folder/keys"
    if faded_in "qxEngine: Using Credits"; then
      printf '%s' "{PrintScreen}{Escape}{}{}{}{}{}{}{}{}{}{}" >>"$folder/keys"
    fi
  fi
  printf '%s' "\`EXIT"$'\n' >>"$folder/keys"
}

# The first run also opens the credits and leaves them with Esc.
watch=menu_and_credits
play console $'\n' -F -W3
watch=""
mainmenu "$folder/Shot0001.TGA"
# The credits picture once faded in: its lettering in white in the middle of the screen (about 18,000 pixels; the
# main menu's captions, which a shot taken mid-fade would show through them, are grey).
if [ "$(bright "$folder/Shot0002.TGA" 100 500)" -lt 15000 ]; then
  echo "the credits page in $folder/Shot0002.TGA shows no credits ($(bright "$folder/Shot0002.TGA" 100 500) bright" \
    "pixels; BGRA at 400,10 $(pixel "$folder/Shot0002.TGA" 400 10), 400,300 $(pixel "$folder/Shot0002.TGA" 400 300)," \
    "150,450 $(pixel "$folder/Shot0002.TGA" 150 450))" >&2
  grep -v "^$" "$folder/Console.RTF" | tail -n 15 >&2
  exit 1
fi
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

# The test start: the load screen's bar, then in the city, once the mission has started and faded in, a screenshot
# (SysRq), the up arrow held for two seconds with a second screenshot at their end (the sample mission put the player
# at the wheel of the sample car), Pause, an Esc that the pause ignores, Pause again, Esc to the main menu, a third
# screenshot there once it has faded in, then Up (from continue round to Quit) and Enter. Waiting by the log and the
# clock, not by frames: the load screen's fade-in, the world's loading steps and the music's fade-out take seconds
# that a fast machine runs in few frames and a loaded one in many, and the game's clock follows the wall's, so a
# count of frames with the up arrow held drove the car off the end of its street on a loaded machine.
idle='{}{}{}{}{}'
drive_and_quit() {
  if faded_in "qxEngine: Using Game" 1 2.5; then
    printf '%s' "{PrintScreen}{+Up}" >>"$folder/keys"
    sleep 2
    printf '%s' "{PrintScreen}{-Up}$idle{Pause}$idle{Escape}$idle{Pause}$idle{Escape}" >>"$folder/keys"
    if faded_in "qxEngine: Using Main"; then
      printf '%s' "{PrintScreen}$idle{Up}"$'\n' >>"$folder/keys"
      return
    fi
  fi
  # Whatever went wrong shows in the checks below; the run still ends.
  printf '%s' "\`EXIT"$'\n' >>"$folder/keys"
}
watch=drive_and_quit
play menu "" -F -M -W3 -TEST
watch=""
if ! grep -q "World.QXW loaded: 28 static and 10 named objects" "$folder/Console.RTF" ||
  ! grep -q "Using Loading" "$folder/Console.RTF" ||
  ! grep -q "Sample.qxScript started with 1 root objects" "$folder/Console.RTF"; then
  echo "the test start did not load the sample city and its mission:" >&2
  cat "$folder/Console.RTF" >&2
  exit 1
fi
# -W3 shows everything but writes nothing a frame: each layer is named once as it takes over (a handful over the
# hundreds of frames of this run).
if [ "$(grep -c "qxEngine: Using" "$folder/Console.RTF")" -gt 10 ]; then
  echo "the log names the current layer every frame:" >&2
  grep "qxEngine: Using" "$folder/Console.RTF" | head -20 >&2
  exit 1
fi

city="$folder/Shot0001.TGA"
driving="$folder/Shot0002.TGA"
menu="$folder/Shot0003.TGA"
for shot in "$city" "$driving" "$menu"; do
  if [ "$(head -c 18 "$shot" 2>/dev/null | od -An -tx1 | tr -d ' \n')" != "000002000000000000000000200358022000" ]; then
    echo "no 800 x 600 screenshot $shot" >&2
    cat "$folder/Console.RTF" >&2
    exit 1
  fi
done
# The city: the sky above the skyline, the city's ground and streets drawn over it below; Esc left to the main
# menu.
mainmenu "$menu"
for x in 10 200 400 600 790; do
  sky=$(pixel "$city" $x 60)
  if [ "$sky" = "000000" ]; then
    echo "the screenshot of the city shows no sky at $x,60" >&2
    exit 1
  fi
  for y in 450 590; do
    seen=$(pixel "$city" $x $y)
    if [ "$seen" = "$sky" ]; then
      echo "the screenshot of the city shows the sky's $seen at $x,$y" >&2
      exit 1
    fi
  done
done
# The city below the skyline is lit at the profile's shader detail (its fixed-function technique): a black
# silhouette is a material that reflects no light.
shadow=$(dark "$city" 240 599)
if [ "$shadow" -ge 10 ]; then
  echo "the screenshot of the city is near black in $shadow% of its lower part: the city is not lit" >&2
  exit 1
fi
# The driver HUD in both shots of the city (the tachometer's blue dial, the green damage bar, the mini-map's
# white window), and the speed under the dial changed from the standing "0" while the up arrow was held.
if ! grep -q "qxCreateHumanDriver: the local player [0-9]* takes car [1-9]" "$folder/Console.RTF"; then
  echo "the sample mission did not put the player in a car:" >&2
  cat "$folder/Console.RTF" >&2
  exit 1
fi
for shot in "$city" "$driving"; do
  dial=$(pixel "$shot" 120 540)
  bar=$(pixel "$shot" 8 590)
  map=$(pixel "$shot" 700 540)
  # The damage bar shrinks as the car takes damage and is gone once it is wrecked: under way the car may meet the
  # traffic, so the bar is looked for while the car stands at the start only.
  if [ "$shot" = "$driving" ]; then
    bar=00dc00
  fi
  # Bytes are blue, green, red.
  if [ "${dial:0:2}" \< "60" ] || [ "$bar" != "00dc00" ] || [ "$map" = "000000" ]; then
    echo "no driver HUD in $shot: dial $dial, damage bar $bar, mini-map $map" >&2
    exit 1
  fi
done
# The speed's digits: a block under the dial's centre, compared pixel by pixel.
block() {
  local y
  for y in $(seq 505 2 531); do
    od -An -tx1 -j$((18 + ((599 - y) * 800 + 56) * 4)) -N160 "$1" | tr -d ' \n'
  done
}
if [ "$(block "$city")" = "$(block "$driving")" ]; then
  echo "the up arrow did not move the car: the speed under the dial did not change" >&2
  exit 1
fi

echo "morvane started at the main menu and took EXIT from its console; it wrote its settings; the test start loaded the sample city behind the load screen, the player drove the sample car with the HUD shown, left to the main menu and quit there"
