#!/usr/bin/env bash
# Runs the game in test mode on a private X server (Xvfb through xvfb-run) in a copy of the sample folder that
# holds "Scripts\AutoLoad.qxScript", and types "MISSIONEDITOR" on its console: the mission editor starts inside
# the running game and opens that mission. Then "EXIT" is typed into the game window, whose frames the editor's
# loop now runs: the game stops, the editor's loop ends with it, the console command returns and the program shuts
# down in order with status 0. The editor kept the mission it opened in its recent list (a configuration folder
# inside the copy, never the user's own). A second run drives the editor's windows: Run plays the mission in the
# game, and the game outlives the editor's close. A third run picks a pose for a node of POSE_MISSION_FILE with the
# game's keys and saves it. A fourth runs the sample's race with a computer racer from the editor, the player driving
# the first slot's car with the README's keys to a win that pays, the computer's car racing to the line behind it.
# A fifth, whose AutoLoad mission the editor refuses, ends by TERM while the editor's box about it is up. Without
# any display the command cannot start the editor: it says so on the console and the game goes on to its EXIT.
# Usage: InGameEditorTest.sh MORVANE SAMPLE_DIR MISSION_FILE POSE_MISSION_FILE
set -euo pipefail
morvane=$1
sample=$2
mission=$3
pose_mission=$4
folder=$(mktemp -d)
watcher=""
cleanup() {
  if [ -n "$watcher" ]; then kill "$watcher" 2>/dev/null || true; fi
  rm -rf "$folder"
}
trap cleanup EXIT
cp -r "$sample"/. "$folder"
mkdir -p "$folder/Scripts"
cp "$mission" "$folder/Scripts/AutoLoad.qxScript"

# The test start loads its mission behind the load screen; "MISSIONEDITOR" is the running game's command, typed
# once the log shows the mission's game taking over from the load screen. typed_in_game KEYS: the game types KEYS from
# its keys file, which a watcher in the background fills then (a fixed count of frames before them lasted minutes on
# a loaded machine, where a frame of the city under the sanitizers and Xvfb takes most of a second).
typed_in_game() {
  if [ -n "$watcher" ]; then kill "$watcher" 2>/dev/null || true; fi
  : >"$folder/keys"
  (
    for _ in $(seq 1500); do
      grep -aqs "qxEngine: Using Game" "$folder/Console.RTF" && break
      sleep 0.2
    done
    sleep 1
    printf '%s' "$1" >>"$folder/keys"
  ) &
  watcher=$!
}
typed_in_game $'`MISSIONEDITOR\nEXIT\n'
status=0
(cd "$folder" && XDG_CONFIG_HOME="$folder/config" XDG_DATA_HOME="$folder/player" NO_AT_BRIDGE=1 LP_NUM_THREADS=0 \
  SDL_AUDIODRIVER=dummy MORVANE_TEST_KEYS_FILE="$folder/keys" timeout 200 \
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
# What both runs under Xvfb start with: the game in the background (the X helper first, then the command), and a
# failure that lists the windows and ends the game.
session='
    windows=$1
    shift
    "$@" 2>stderr.txt &
    pid=$!
    fail() {
      echo "$1" >&2
      "$windows" list >&2 || true
      kill -TERM $pid 2>/dev/null
      wait $pid
      exit 1
    }
    # seen TEXT FIFTHS: whether the log holds TEXT within that many fifths of a second.
    seen() {
      for _ in $(seq "$2"); do
        grep -q "$1" Console.RTF && return 0
        sleep 0.2
      done
      return 1
    }
'
# The same under a window manager: openbox runs before the game starts.
managed='
    mkdir -p "$HOME"
    openbox --sm-disable >/dev/null 2>&1 &
    "$1" wm 60 || { echo "openbox did not start" >&2; exit 1; }
'

# The editor used as a player would, its keys and its close coming through the X server (XWindows.py): Ctrl+R in
# the editor's window runs the opened mission in the game being played, which says how many roots it started;
# closing the editor's main window hands the game back, which goes on drawing with the editor's display flag still
# set (a script manager left behind by the closed mission would be read there after it died); the end of the
# session (SIGTERM) then ends the game in order. Between the run and the close, the car settings window opens from
# the mission menu and saves a car file of the game's. The run's private folder goes with the editor.
rm -rf "$folder/config" "$folder/Console.RTF"
mkdir -m 700 "$folder/runtime"
typed_in_game $'`MISSIONEDITOR\n'
status=0
(cd "$folder" && XDG_CONFIG_HOME="$folder/config" XDG_DATA_HOME="$folder/player" XDG_RUNTIME_DIR="$folder/runtime" \
  NO_AT_BRIDGE=1 LP_NUM_THREADS=0 SDL_AUDIODRIVER=dummy MORVANE_TEST_KEYS_FILE="$folder/keys" timeout 400 \
  xvfb-run -a -s "-screen 0 1024x768x24" bash -c "$session"'
    # The palette shows once the editor has started. The main window has the program'"'"'s title and the window
    # toolkit'"'"'s class "Morvane"; the game'"'"'s own window has the same title and the class "morvane".
    "$windows" wait "Mission editor" "*" 150 || fail "the mission editor did not open"
    "$windows" keys Morvane Morvane Control_L+r || fail "no editor window took Ctrl+R"
    seen "Temp.qxScript started with" 150 || fail "Ctrl+R ran no mission in the game"
    # Where the hand is after picking a tool, over the palette, Ctrl+R runs it again.
    "$windows" click "Mission editor" "*" 94 48 || fail "no click on the palette"
    "$windows" keys "Mission editor" "*" Control_L+r || fail "the palette took no Ctrl+R"
    for _ in $(seq 150); do
      [ "$(grep -c "Temp.qxScript started with" Console.RTF)" -ge 2 ] && break
      sleep 0.2
    done
    [ "$(grep -c "Temp.qxScript started with" Console.RTF)" -ge 2 ] || fail "Ctrl+R over the palette ran nothing"
    # The editor'"'"'s window as the user sees it, kept; then the car settings window from the mission menu (F10, to
    # Misc, its first item): it shows the game'"'"'s own car types, and Save writes the shown car'"'"'s file back whole,
    # replaced in one piece (a new file) with the same bytes, since nothing was changed.
    "$windows" shot Morvane Morvane InGameEditor.png || fail "no picture of the editor'"'"'s window"
    cp Vehicles/Sample.QXC Sample.QXC.before
    before=$(stat -c %i Vehicles/Sample.QXC)
    "$windows" keys Morvane Morvane F10 Right Right Right Down Return || fail "the mission menu did not take the keys"
    "$windows" wait "Car settings" "*" 60 || fail "the car settings window did not open"
    "$windows" shot "Car settings" "*" CarSettings.png || fail "no picture of the car settings window"
    size=$("$windows" list | grep "title=.Car settings." | head -n 1 | cut -d" " -f2)
    # Save stands left of Close in the bottom-right corner.
    "$windows" click "Car settings" "*" $(( ${size%x*} - 146 )) $(( ${size#*x} - 28 )) || fail "no click on Save"
    for _ in $(seq 50); do
      [ "$(stat -c %i Vehicles/Sample.QXC)" != "$before" ] && break
      sleep 0.2
    done
    [ "$(stat -c %i Vehicles/Sample.QXC)" != "$before" ] || fail "Save did not write the car file"
    cmp -s Vehicles/Sample.QXC Sample.QXC.before || fail "the car file did not come back as it was"
    "$windows" close "Car settings" "*" || fail "the car settings window could not be closed"
    for _ in $(seq 50); do
      "$windows" list | grep -q "title=.Car settings." || break
      sleep 0.2
    done
    "$windows" list | grep -q "title=.Car settings." && fail "the car settings window stayed open"
    "$windows" close Morvane Morvane || fail "the editor could not be closed"
    for _ in $(seq 150); do
      "$windows" list | grep -q "title=.Mission editor." || break
      sleep 0.2
    done
    # The game on its own again, for a few seconds of frames.
    sleep 3
    kill -0 $pid 2>/dev/null || fail "the game ended with the editor"
    kill -TERM $pid
    wait $pid' run "$(dirname "$0")/XWindows.py" "$morvane" -F -M -W3 -TEST) || status=$?
if [ "$status" -ne 0 ]; then
  echo "morvane -TEST running a mission from the editor exited with status $status:" >&2
  cat "$folder/stderr.txt" >&2
  cat "$folder/Console.RTF" >&2 || true
  exit 1
fi
started=$(grep -o "Temp.qxScript started with [0-9]* root objects" "$folder/Console.RTF" | head -n 1)
if [ "$started" != "Temp.qxScript started with 1 root objects" ] || ! grep -q "Shutting down\.\.\." "$folder/Console.RTF"
then
  echo "the game did not start the edited mission's root, or did not shut down in order:" >&2
  cat "$folder/Console.RTF" >&2
  exit 1
fi
# The pictures of both windows are kept where MORVANE_EDITOR_SCREENSHOTS names (a folder), else they go with the copy.
if [ -n "${MORVANE_EDITOR_SCREENSHOTS:-}" ]; then
  cp "$folder/InGameEditor.png" "$folder/CarSettings.png" "$MORVANE_EDITOR_SCREENSHOTS/"
fi
if [ -n "$(ls -A "$folder/runtime")" ]; then
  echo "the run's folder was left behind:" >&2
  ls -laR "$folder/runtime" >&2
  exit 1
fi

# A pose picked in the game with the real keys, under a window manager (openbox): the mission of a third run holds a
# Show Model node, selected by a click on its title in the editor's canvas (drawn at four fifths). The game's console
# closed (grave), Equals held in the game's window gives the selected node the free camera's pose; the mission turns
# changed and Ctrl+S writes it with other bytes than the save before the pick (which had nothing to write and left
# the file as it was). A second pick changes it again, and EXIT typed on the game's console, the game's window in
# front, brings the editor's question about the changed mission above the game's window, where No lets the game end.
# Its guard outlasts the waits inside it put end to end (the game's start and the editor's 150 s, the saves' minute,
# the boxes, EXIT's minute): on a loaded machine each wait ran long but within its own bound, and a guard shorter than
# their sum ended a run that was on its way.
rm -rf "$folder/config" "$folder/Console.RTF"
cp "$pose_mission" "$folder/Scripts/AutoLoad.qxScript"
typed_in_game $'`MISSIONEDITOR\n'
status=0
(cd "$folder" && HOME="$folder/home" XDG_CONFIG_HOME="$folder/config" XDG_DATA_HOME="$folder/player" \
  XDG_RUNTIME_DIR="$folder/runtime" NO_AT_BRIDGE=1 LP_NUM_THREADS=0 SDL_AUDIODRIVER=dummy \
  MORVANE_TEST_KEYS_FILE="$folder/keys" timeout 500 xvfb-run -a -s "-screen 0 1024x768x24" bash -c "$managed$session"'
    "$windows" wait "Mission editor" "*" 150 || fail "the mission editor did not open"
    "$windows" click Morvane Morvane 300 510 || fail "no click on the Show Model node"
    "$windows" keys Morvane Morvane Control_L+s || fail "no editor window took Ctrl+S"
    sleep 1
    cp Scripts/AutoLoad.qxScript Before.qxScript
    "$windows" keys Morvane morvane grave || fail "the game'"'"'s window took no keys"
    "$windows" hold Morvane morvane equal 2 || fail "the game'"'"'s window took no held key"
    # The game'"'"'s next frames see the key up and tell the editor the mission changed; a save that wrote the file
    # says so in a message box of its own, answered here. Ctrl+S again until it does, for a minute at most: a save
    # before the change has come writes nothing and says nothing, and on a loaded machine those frames take seconds.
    said=""
    for _ in $(seq 12); do
      "$windows" keys Morvane Morvane Control_L+s || fail "no editor window took Ctrl+S"
      if "$windows" wait Stravon "*" 5 2>/dev/null; then
        said=1
        break
      fi
    done
    [ -n "$said" ] || fail "the save of the changed mission said nothing"
    # The mission hangs gates on nodes that report no car: the save asks about them first (Return saves anyway),
    # then says that it saved. Each box is answered; one left up would hold the editor'"'"'s close.
    for _ in 1 2 3; do
      "$windows" keys Stravon "*" Return || fail "the message box took no keys"
      for _ in $(seq 25); do
        "$windows" list | grep -q "title=.Stravon." || break
        sleep 0.2
      done
      "$windows" wait Stravon "*" 5 2>/dev/null || break
    done
    "$windows" list | grep -q "title=.Stravon." && fail "the save'"'"'s boxes stayed up"
    for _ in $(seq 50); do
      cmp -s Scripts/AutoLoad.qxScript Before.qxScript || break
      sleep 0.2
    done
    cmp -s Scripts/AutoLoad.qxScript Before.qxScript && fail "the picked pose did not reach the saved mission"
    "$windows" shot Morvane Morvane PosePicked.png || fail "no picture of the editor'"'"'s window"
    # The game'"'"'s window in front with the focus after the second pick; EXIT comes through the keys file, as
    # typed there (the console opens a frame after its key, and letters typed before it are the game'"'"'s keys).
    "$windows" hold Morvane morvane equal 2 || fail "the game'"'"'s window took no held key"
    printf "\140EXIT\n" >>keys
    "$windows" wait Stravon "*" 60 || fail "EXIT did not ask about the changed mission"
    for _ in $(seq 50); do
      "$windows" above Stravon "*" Morvane morvane && break
      sleep 0.1
    done
    "$windows" above Stravon "*" Morvane morvane || fail "the question stands below the game'"'"'s window"
    "$windows" keys Stravon "*" Alt_L+n || fail "the question took no keys"
    wait $pid' run "$(dirname "$0")/XWindows.py" "$morvane" -F -M -W3 -TEST) || status=$?
if [ "$status" -ne 0 ]; then
  echo "morvane -TEST picking a pose into the mission exited with status $status:" >&2
  cat "$folder/stderr.txt" >&2
  cat "$folder/Console.RTF" >&2 || true
  exit 1
fi
if ! cmp -s "$pose_mission" "$folder/Before.qxScript"; then
  echo "the save before the pick changed the mission, which nothing had changed yet" >&2
  exit 1
fi
if [ -n "${MORVANE_EDITOR_SCREENSHOTS:-}" ]; then
  cp "$folder/PosePicked.png" "$MORVANE_EDITOR_SCREENSHOTS/"
fi

# The sample's race with a computer racer (docs/Editor.md), opened in the editor and run with its Ctrl+R: the game
# window given the focus and its console closed (grave), Up held in the game window from the countdown on drives the
# player's car, the first slot's on the grid's left (x -520), straight up the street through the gates to the line
# in first place; the computer's car, the second slot's, races to the line behind it. Enter leaves the standings and
# the records, and the won end pays.
rm -rf "$folder/config" "$folder/Console.RTF" "$folder/trace"
cp "$sample/Scripts/Racers.qxScript" "$folder/Scripts/AutoLoad.qxScript"
typed_in_game $'`MISSIONEDITOR\n'
status=0
(cd "$folder" && XDG_CONFIG_HOME="$folder/config" XDG_DATA_HOME="$folder/player" XDG_RUNTIME_DIR="$folder/runtime" \
  NO_AT_BRIDGE=1 LP_NUM_THREADS=0 SDL_AUDIODRIVER=dummy MORVANE_TEST_KEYS_FILE="$folder/keys" \
  MORVANE_TEST_CAR_TRACE="$folder/trace" timeout 400 xvfb-run -a -s "-screen 0 1024x768x24" bash -c "$session"'
    "$windows" wait "Mission editor" "*" 150 || fail "the mission editor did not open"
    "$windows" keys Morvane Morvane Control_L+r || fail "no editor window took Ctrl+R"
    seen "Temp.qxScript started with" 150 || fail "Ctrl+R ran no mission in the game"
    "$windows" keys Morvane morvane grave || fail "the game'"'"'s window took no keys"
    "$windows" press Morvane morvane Up || fail "the game'"'"'s window took no Up"
    seen "qxRushStart: the drivers are let go" 600 || fail "the race'"'"'s countdown did not end"
    racer=$(grep -o "Player 2 ([A-Za-z]*) drives car [0-9]*" Console.RTF | head -n 1 | sed -e "s/.* //")
    [ -n "$racer" ] || fail "the race made no computer racer"
    seen "qxFinish: the local car\\|qxFinish: car $racer finished" 1200
    "$windows" release Morvane morvane Up || fail "the game'"'"'s window did not let Up go"
    seen "qxFinish: the local car finished the race in place 1" 1 ||
      fail "the player'"'"'s car, driven straight under Up, did not win the race"
    seen "qxFinish: car $racer finished the race in place 2" 1200 ||
      fail "the computer racer (car $racer) did not race to the line behind the player"
    "$windows" shot Morvane morvane Racers.png || fail "no picture of the game'"'"'s window"
    for _ in 1 2 3; do
      "$windows" keys Morvane morvane Return || fail "the game'"'"'s window took no Enter"
      seen "qxRushEndGame: the end paid" 25 && break
    done
    seen "qxRushEndGame: the end paid \$500 and 10 respect" 1 || fail "Enter did not reach the won end'"'"'s pay"
    kill -TERM $pid
    wait $pid' run "$(dirname "$0")/XWindows.py" "$morvane" -F -M -W3 -TEST) || status=$?
if [ "$status" -ne 0 ]; then
  echo "morvane -TEST running the sample race from the editor exited with status $status:" >&2
  cat "$folder/stderr.txt" >&2
  cat "$folder/Console.RTF" >&2 || true
  exit 1
fi
# The player drove the first slot's car: its trace, the local player's car frame by frame, shows it on the grid's
# left (x -520 to within a car's width) and, after Up, at least 30 up the street from its place at z 300; no line
# of it is the computer's car, on the grid's right (x -480, z 380).
player=$(grep -o "Player 1 ([A-Za-z]*) drives car [0-9]*" "$folder/Console.RTF" | head -n 1 | sed -e "s/.* //")
if [ -z "$player" ]; then
  echo "the race put the player in no car:" >&2
  cat "$folder/Console.RTF" >&2
  exit 1
fi
if ! awk '$2 > -535 && $2 < -505 && $3 < 270 && $3 > -450 { driven = 1 } END { exit driven ? 0 : 1 }' "$folder/trace"
then
  echo "the player's car, the first slot's, did not drive up the street under Up:" >&2
  tail -n 20 "$folder/trace" >&2
  exit 1
fi
if awk '$2 > -500 && $2 < -460 && $3 < 390 && $3 > 370 { found = 1 } END { exit found ? 0 : 1 }' "$folder/trace"; then
  echo "the local player's car was the computer's, on the grid's right:" >&2
  grep -n -- " -4[6-9][0-9]\." "$folder/trace" | head >&2
  exit 1
fi
if [ -n "${MORVANE_EDITOR_SCREENSHOTS:-}" ]; then
  cp "$folder/Racers.png" "$MORVANE_EDITOR_SCREENSHOTS/"
fi

# A fifth run whose AutoLoad mission the editor refuses: its message box is up when the session ends (SIGTERM),
# and the game still ends in order with status 0, the box closed beneath it, and the profile saved.
rm -rf "$folder/config" "$folder/Console.RTF" "$folder/player"
printf 'not a mission' >"$folder/Scripts/AutoLoad.qxScript"
typed_in_game $'`MISSIONEDITOR\n'
status=0
(cd "$folder" && XDG_CONFIG_HOME="$folder/config" XDG_DATA_HOME="$folder/player" XDG_RUNTIME_DIR="$folder/runtime" \
  NO_AT_BRIDGE=1 LP_NUM_THREADS=0 SDL_AUDIODRIVER=dummy MORVANE_TEST_KEYS_FILE="$folder/keys" timeout 300 \
  xvfb-run -a -s "-screen 0 1024x768x24" bash -c "$session"'
    "$windows" wait Stravon "*" 150 || fail "the editor showed no box about the mission it refused"
    kill -TERM $pid
    wait $pid' run "$(dirname "$0")/XWindows.py" "$morvane" -F -M -W3 -TEST) || status=$?
if [ "$status" -ne 0 ] || ! grep -q "Shutting down\.\.\." "$folder/Console.RTF" \
  || [ ! -s "$folder/player/morvane/Misc/Config.ZKS" ]; then
  echo "morvane -TEST ended by TERM under the editor's box exited with status $status, or not in order:" >&2
  cat "$folder/stderr.txt" >&2
  cat "$folder/Console.RTF" >&2 || true
  exit 1
fi

# Without a display (SDL's offscreen driver, no X server): the game survives the editor's failed start.
rm -rf "$folder/config" "$folder/Console.RTF"
typed_in_game $'`MISSIONEDITOR\nEXIT\n'
status=0
(cd "$folder" && env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME="$folder/config" XDG_DATA_HOME="$folder/player" \
  LP_NUM_THREADS=0 SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy MORVANE_TEST_KEYS_FILE="$folder/keys" \
  timeout 200 "$morvane" -F -M -W3 -TEST 2>"$folder/stderr.txt") || status=$?
if [ "$status" -ne 0 ] || ! grep -q "the editor could not start" "$folder/Console.RTF" \
  || ! grep -q "Shutting down\.\.\." "$folder/Console.RTF"; then
  echo "morvane -TEST without a display exited with status $status after MISSIONEDITOR:" >&2
  cat "$folder/stderr.txt" >&2
  cat "$folder/Console.RTF" >&2 || true
  exit 1
fi
echo "the mission editor started inside the game with the AutoLoad mission and ended with the game's EXIT; Ctrl+R ran"\
  "the mission in the game, the car settings window saved a car file whole, the game outlived the editor's close;"\
  "a pose picked with the game's keys was saved into the mission; the player won the sample race against its computer"\
  "racer, which raced to the line behind, and was paid; TERM under the box of a refused mission ended the"\
  "game in order; without a display the game went on"
