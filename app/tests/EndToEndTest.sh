#!/usr/bin/env bash
# Runs the real game binary without a display (SDL's offscreen video driver) in a copy of the sample folder,
# twice. The first run goes to the main menu (Enter stops the intro movie), takes a screenshot of it and one of
# the credits page, and ends with "EXIT" typed on the console; it must have written the player's settings into the profile folder (here
# inside the copy, never the user's own). The second run is the test start: from the main menu the sample
# mission loads behind the load screen's bar; in the city the player drives the sample car forward while the up
# arrow is held, pauses, and leaves to the main menu with Esc, where the menu's Quit item (up from continue)
# ends the program. Screenshots of the city with the driver HUD, of the car under way and of the menus are checked
# by their pixels (the city is lit, not a black silhouette; the menu shows its picture and its captions), taken once
# the game shows what they look for, not after a while by the clock: the first run stops the game for a few seconds
# as the main menu takes over, as a busy machine may. Each run must exit in order with a console log that ends with
# the shutdown line. llvmpipe draws on the calling thread, so no driver thread can race the leak check at exit.
# A new player's way through the prologue to the select screen is CareerEndToEndTest.sh.
# Usage: EndToEndTest.sh MORVANE SAMPLE_DIR
set -euo pipefail
morvane=$1
sample=$2
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
source "$(dirname "$0")/WaitOnGame.sh"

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
  shots=0
  local status=0
  (cd "$folder" && XDG_DATA_HOME="$folder/player" LP_NUM_THREADS=0 SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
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
# mainmenu FILE: the main menu's picture (dark blue at the top) and its captions in white (else false, saying what
# is missing).
mainmenu() {
  local top
  whole "$1" || return 1
  top=$(pixel "$1" 400 10)
  if [ "${top:0:2}" \< "30" ] || [ "${top:0:2}" \< "${top:4:2}" ]; then
    echo "the main menu in $1 does not show its dark blue picture at 400,10: $top" >&2
    return 1
  fi
  if [ "$(bright "$1" 150 450)" -lt 500 ]; then
    echo "the main menu in $1 shows no captions" >&2
    return 1
  fi
}
# credits FILE: the credits picture once faded in: its lettering in white in the middle of the screen (about 18,000
# pixels; the main menu's captions, which a shot taken mid-fade would show through them, are grey).
credits() {
  whole "$1" || return 1
  if [ "$(bright "$1" 100 500)" -lt 15000 ]; then
    echo "the credits page in $1 shows no credits ($(bright "$1" 100 500) bright pixels; BGRA at 400,10" \
      "$(pixel "$1" 400 10), 400,300 $(pixel "$1" 400 300), 150,450 $(pixel "$1" 150 450))" >&2
    return 1
  fi
}

# stall SECONDS: the game stopped for that long from now while the test goes on, as a busy machine may stop it in the
# middle of a frame: what the game showed then stays on the screen, and a key typed meanwhile is read once it runs
# again. Only the game (timeout's child): timeout runs on, so that its limit still ends a game whose test went away.
stall() {
  local game
  game=$(ps -o pid= --ppid "$pid" | tr -d ' ')
  [ -n "$game" ] || return 0
  kill -STOP "$game" 2>/dev/null || return 0
  (
    sleep "$1"
    kill -CONT "$game" 2>/dev/null || true
  ) &
}
# The first run's keys once the main menu and then the credits show: a screenshot of each, down from single player
# past multiplayer and options to the credits, and out of them with Esc. EXIT ends the run in any case.
menu=""
shown=""
menu_and_credits() {
  if logged "qxEngine: Using Main"; then
    stall 3
    shoot mainmenu || true
    menu=$shot
    echo "the main menu, its game stopped for three seconds as the menu took over, showed in screenshot $shots"
    printf '%s' "{Down}{}{}{}{}{Down}{}{}{}{}{Down}{}{}{}{}"$'\n' >>"$folder/keys"
    if logged "qxEngine: Using Credits"; then
      shoot credits || true
      shown=$shot
      printf '%s' "{Escape}{}{}{}{}{}{}{}{}{}{}" >>"$folder/keys"
    fi
  fi
  printf '%s' "\`EXIT"$'\n' >>"$folder/keys"
}

# The first run also opens the credits and leaves them with Esc.
watch=menu_and_credits
play console $'\n' -F -W3
watch=""
mainmenu "${menu:-no shot}" || exit 1
if ! credits "${shown:-no shot}"; then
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

# hud FILE [UNDER_WAY]: the driver HUD: the tachometer's blue dial, the mini-map's white window and, unless the car
# is UNDER_WAY, the green damage bar (else false, saying what is missing). The bar shrinks as the car takes damage
# and is gone once it is wrecked: under way the car may meet the traffic, so the bar is looked for while the car
# stands at the start only.
hud() {
  local dial bar map
  whole "$1" || return 1
  dial=$(pixel "$1" 120 540)
  bar=$(pixel "$1" 8 590)
  map=$(pixel "$1" 700 540)
  if [ -n "${2:-}" ]; then
    bar=00dc00
  fi
  # Bytes are blue, green, red.
  if [ "${dial:0:2}" \< "60" ] || [ "$bar" != "00dc00" ] || [ "$map" = "000000" ]; then
    echo "no driver HUD in $1: dial $dial, damage bar $bar, mini-map $map" >&2
    return 1
  fi
}
# city FILE: the sky above the skyline, the city's ground and streets drawn over it below, lit at the profile's
# shader detail (its fixed-function technique; a black silhouette is a material that reflects no light), and the
# HUD of the car standing at the start (else false, saying what is missing).
city() {
  local x y sky seen shadow
  whole "$1" || return 1
  for x in 10 200 400 600 790; do
    sky=$(pixel "$1" $x 60)
    if [ "$sky" = "000000" ]; then
      echo "the screenshot of the city $1 shows no sky at $x,60" >&2
      return 1
    fi
    for y in 450 590; do
      seen=$(pixel "$1" $x $y)
      if [ "$seen" = "$sky" ]; then
        echo "the screenshot of the city $1 shows the sky's $seen at $x,$y" >&2
        return 1
      fi
    done
  done
  shadow=$(dark "$1" 240 599)
  if [ "$shadow" -ge 10 ]; then
    echo "the screenshot of the city $1 is near black in $shadow% of its lower part: the city is not lit" >&2
    return 1
  fi
  hud "$1"
}

# The test start: the load screen's bar, then in the city, once it shows, a screenshot (SysRq), the up arrow held for
# two seconds with a second screenshot at their end (the sample mission put the player at the wheel of the sample
# car), Pause, an Esc that the pause ignores, Pause again, Esc to the main menu, a third screenshot there once it
# shows, then Up (from continue round to Quit) and Enter. Waiting by the log, the pictures and the clock, not by
# frames: the load screen's fade-in, the world's loading steps and the music's fade-out take seconds that a fast
# machine runs in few frames and a loaded one in many, and the game's clock follows the wall's, so a count of frames
# with the up arrow held drove the car off the end of its street on a loaded machine.
idle='{}{}{}{}{}'
town=""
driving=""
drive_and_quit() {
  if logged "qxEngine: Using Game"; then
    shoot city || true
    town=$shot
    printf '%s' "{+Up}" >>"$folder/keys"
    sleep 2
    shots=$((shots + 1))
    driving=$(shot_file "$shots")
    printf '%s' "{PrintScreen}{-Up}$idle{Pause}$idle{Escape}$idle{Pause}$idle{Escape}" >>"$folder/keys"
    if logged "qxEngine: Using Main"; then
      shoot mainmenu || true
      menu=$shot
      printf '%s' "$idle{Up}"$'\n' >>"$folder/keys"
      return
    fi
  fi
  # Whatever went wrong shows in the checks below; the run still ends.
  printf '%s' "\`EXIT"$'\n' >>"$folder/keys"
}
menu=""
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

for shot in "${town:-no shot}" "${driving:-no shot}" "${menu:-no shot}"; do
  if ! whole "$shot"; then
    cat "$folder/Console.RTF" >&2
    exit 1
  fi
done
# Esc left to the main menu. The city, and the driver HUD in both shots of it; the speed under the dial changed from
# the standing "0" while the up arrow was held.
mainmenu "$menu" || exit 1
if ! grep -q "qxCreateHumanDriver: the local player [0-9]* takes car [1-9]" "$folder/Console.RTF"; then
  echo "the sample mission did not put the player in a car:" >&2
  cat "$folder/Console.RTF" >&2
  exit 1
fi
city "$town" || exit 1
hud "$driving" under-way || exit 1
# The speed's digits: a block under the dial's centre, compared pixel by pixel.
block() {
  local y
  for y in $(seq 505 2 531); do
    od -An -tx1 -j$((18 + ((599 - y) * 800 + 56) * 4)) -N160 "$1" | tr -d ' \n'
  done
}
if [ "$(block "$town")" = "$(block "$driving")" ]; then
  echo "the up arrow did not move the car: the speed under the dial did not change" >&2
  exit 1
fi

echo "morvane started at the main menu and took EXIT from its console; it wrote its settings; the test start loaded the sample city behind the load screen, the player drove the sample car with the HUD shown, left to the main menu and quit there"
