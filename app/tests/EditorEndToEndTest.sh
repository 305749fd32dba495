#!/usr/bin/env bash
# Runs the real binary with "-ME" without any display (it must refuse to start), then on a private X server (Xvfb through xvfb-run): once with no mission named (a
# new mission) and once naming a mission file. Each run is ended as a desktop session ends a program (SIGTERM,
# sent once the editor is up and handles it), must close its windows in order with status 0, and the run that
# opened a file must have kept it in the recent list of the configuration folder (here inside a temporary folder,
# never the user's own). A last run goes as a user goes under a window manager (openbox), in a copy of the sample
# folder: the tool palette stands above the editor's frame at the start, after a click in the diagram and after a
# dialog closes, and a tool picked at the far end of the scrolled palette is the one placed (its settings dialog
# says which). That run builds docs/Editor.md's first mission with the clicks, double clicks and keys its steps say
# (the nodes keep their default place, the city's centre crossing, where the gates are passed as soon as the car is
# armed) and saves it, with no node the guide did not name, where Save As starts, "Scripts"; a test game then plays
# it with LOADSCRIPT to its end, which pays. A run with no window manager keeps the palette and the editor's boxes
# above its frame through a box, Open and Save As, and answers the question Ctrl+Q asks.
# Usage: EditorEndToEndTest.sh MORVANE MISSION_FILE SAMPLE_DIR
set -euo pipefail
morvane=$1
mission=$2
sample=$3
windows=$(cd "$(dirname "$0")" && pwd)/XWindows.py
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cp "$mission" "$folder/Sample.qxScript"

# run ARGS...: starts the editor, waits until it handles SIGTERM (its start-up has finished), then sends it.
run() {
  local status=0
  (cd "$folder" && XDG_CONFIG_HOME="$folder/config" NO_AT_BRIDGE=1 timeout 120 \
    xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
      "$@" &
      pid=$!
      # SigCgt bit 14 is SIGTERM: set once the editor installed its handler at the end of its start-up.
      for _ in $(seq 600); do
        mask=$(awk "/^SigCgt:/ {print \$2}" /proc/$pid/status 2>/dev/null || echo 0)
        if [ $(( 0x$mask & 0x4000 )) -ne 0 ]; then
          break
        fi
        if ! kill -0 $pid 2>/dev/null; then
          break
        fi
        sleep 0.1
      done
      kill -TERM $pid 2>/dev/null || true
      wait $pid' run "$morvane" "$@") || status=$?
  if [ "$status" -ne 0 ]; then
    echo "morvane $* exited with status $status" >&2
    exit 1
  fi
}

# Without a display the editor cannot start: it says so on standard error and ends with status 1.
status=0
(cd "$folder" && env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME="$folder/config" timeout 60 "$morvane" -ME \
  2>"$folder/nodisplay.txt") || status=$?
if [ "$status" -ne 1 ] || ! grep -q "DISPLAY" "$folder/nodisplay.txt"; then
  echo "morvane -ME without a display exited with status $status:" >&2
  cat "$folder/nodisplay.txt" >&2
  exit 1
fi

run -ME
run -ME Sample.qxScript
if ! grep -rqs "Sample.qxScript" "$folder/config"; then
  echo "the recent-file list was not kept in $folder/config:" >&2
  find "$folder/config" -type f -print -exec cat {} \; >&2 || true
  exit 1
fi
# Under a window manager, on the 1024 x 768 screen. The palette (its own title bar included) stands at the right of
# the screen, its buttons two abreast, 94 and 270 pixels from its left; its tools' places (left, top of the middle
# of the button) are those below, with the palette scrolled to its top, to its end, or ten wheel steps back from
# its end. The diagram's canvas starts 105 pixels down the frame's window; the root's box lies at 81-177, 185-233.
game="$folder/game"
cp -r "$sample"/. "$game"
status=0
(cd "$game" && HOME="$folder/home" XDG_CONFIG_HOME="$folder/config" NO_AT_BRIDGE=1 timeout 900 \
  xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    windows=$1
    shift
    mkdir -p "$HOME"
    openbox --sm-disable >/dev/null 2>&1 &
    manager=$!
    "$windows" wm 60 || { echo "openbox did not start" >&2; exit 1; }
    "$@" 2>"'"$folder"'/stderr.txt" &
    pid=$!
    fail() {
      echo "$1" >&2
      "$windows" list >&2 || true
      kill -TERM $pid 2>/dev/null
      wait $pid
      kill $manager
      exit 1
    }
    palette="Mission editor"
    above() {
      "$windows" above "$palette" "*" Morvane Morvane || fail "the palette stands below the editor'"'"'s frame $1"
    }
    # tool X Y top|end|car: picks the palette'"'"'s tool there.
    tool() {
      case $3 in
        top) "$windows" wheel "$palette" "*" 180 300 -40 ;;
        end) "$windows" wheel "$palette" "*" 180 300 40 ;;
        car) "$windows" wheel "$palette" "*" 180 300 40 && "$windows" wheel "$palette" "*" 180 300 -10 ;;
      esac || fail "the palette did not scroll"
      "$windows" click "$palette" "*" "$1" "$2" || fail "no click on the palette"
    }
    # settings X Y TITLE KEY...: as the guide says, a click places the tool'"'"'s node there and a double click on
    # the node, the tool still picked, opens its dialog, which takes the keys (Tab goes to its first field).
    settings() {
      "$windows" click Morvane Morvane "$1" "$2" || fail "no click in the diagram"
      "$windows" dclick Morvane Morvane $(( $1 + 30 )) $(( $2 + 20 )) || fail "no double click on the node"
      "$windows" wait "$3" "*" 30 || fail "the tool picked did not place a $3 at $1,$2"
      local title=$3
      shift 3
      "$windows" keys "$title" "*" "$@" || fail "the $title dialog took no keys"
      for _ in $(seq 50); do
        "$windows" list | grep -q "title=.$title." || return 0
        sleep 0.2
      done
      fail "the $title dialog stayed open"
    }
    link() {
      "$windows" drag Morvane Morvane "$@" || fail "no link drawn from $1,$2"
    }
    "$windows" wait "$palette" "*" 120 || fail "the mission editor did not open"
    "$windows" wait Morvane Morvane 60 || fail "the editor'"'"'s frame did not open"
    above "at the start"
    "$windows" click Morvane Morvane 500 400 || fail "no click in the diagram"
    above "after a click in the diagram"
    # The first gate, at the far end of the palette, cancelled in its dialog.
    tool 94 556 end
    settings 100 430 Checkpoint Escape
    above "after a dialog closed"
    tool 94 75 car
    settings 300 170 "Create Car" Tab Control_L+a Shift_L+s a m p l e Return
    tool 94 48 end
    "$windows" click Morvane Morvane 480 170 || fail "no click in the diagram"
    tool 270 321 end
    settings 100 300 "Create Text Message" Tab Tab Control_L+a 9 1 2 0 Return
    for x in 250 400; do
      tool 94 556 end
      "$windows" click Morvane Morvane $x 430 || fail "no click in the diagram"
    done
    tool 270 556 end
    settings 400 560 "Rush end game" Tab Tab Control_L+a 5 0 0 Return
    tool 94 151 top
    link 129 215 330 185
    link 129 215 130 315
    link 330 185 510 185
    link 330 185 130 445
    link 130 445 280 445
    link 280 445 430 445
    link 430 445 430 575
    tool 270 115 top
    link 510 185 330 185
    "$windows" shot Morvane Morvane FirstMission.png || fail "no picture of the editor'"'"'s window"
    "$windows" keys Morvane Morvane Control_L+s || fail "the editor took no Ctrl+S"
    "$windows" wait "Save As" "*" 30 || fail "Save As did not open"
    "$windows" keys "Save As" "*" Control_L+a Shift_L+f i r s t period q x Shift_L+s c r i p t Return ||
      fail "Save As took no keys"
    # Escape answers the one box, "Mission saved". A node the guide did not name (one placed under another by a
    # double click) would be linked from nothing, and the save would first ask whether to drop it: Escape there
    # says no, and nothing would be saved.
    "$windows" wait Stravon "*" 30 || fail "the save said nothing"
    "$windows" keys Stravon "*" Escape || fail "the message box took no keys"
    for _ in $(seq 50); do
      "$windows" list | grep -q "title=.Stravon." || break
      sleep 0.2
    done
    kill -TERM $pid
    wait $pid
    status=$?
    kill $manager
    exit $status' run "$windows" "$morvane" -ME) || status=$?
if [ "$status" -ne 0 ]; then
  echo "morvane -ME under a window manager exited with status $status:" >&2
  cat "$folder/stderr.txt" >&2 || true
  exit 1
fi
if [ -n "${MORVANE_EDITOR_SCREENSHOTS:-}" ]; then
  cp "$game/FirstMission.png" "$MORVANE_EDITOR_SCREENSHOTS/"
fi
if [ ! -f "$game/Scripts/First.qxScript" ]; then
  echo "the first mission was not saved in Scripts:" >&2
  ls -la "$game/Scripts" >&2
  exit 1
fi

# With no window manager, where nothing but the editor keeps its windows stacked: the palette stays above the frame
# after the box a link into a gate from the mission root brings, and after Open and Save As cancelled; Ctrl+Q on the
# changed mission asks whether to save it in a box that comes up above the frame, and No ends the editor.
status=0
(cd "$game" && HOME="$folder/home" XDG_CONFIG_HOME="$folder/config" NO_AT_BRIDGE=1 timeout 300 \
  xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    windows=$1
    shift
    "$@" 2>"'"$folder"'/stderr.txt" &
    pid=$!
    fail() {
      echo "$1" >&2
      "$windows" list >&2 || true
      kill -TERM $pid 2>/dev/null
      wait $pid
      exit 1
    }
    palette="Mission editor"
    # over UPPER WHEN: the window UPPER stands above the editor'"'"'s frame, at once or once the editor has put it back.
    over() {
      for _ in $(seq 50); do
        "$windows" above "$1" "*" Morvane Morvane && return 0
        sleep 0.1
      done
      fail "$1 stands below the editor'"'"'s frame $2"
    }
    # gone TITLE: waits until no window has that title.
    gone() {
      for _ in $(seq 50); do
        "$windows" list | grep -q "title=.$1." || return 0
        sleep 0.2
      done
      fail "$1 stayed open"
    }
    "$windows" wait "$palette" "*" 120 || fail "the mission editor did not open"
    "$windows" wait Morvane Morvane 60 || fail "the editor'"'"'s frame did not open"
    over "$palette" "at the start"
    # A Checkpoint (the palette scrolled to its end), then a Normal link into it from the mission root.
    "$windows" wheel "$palette" "*" 180 300 40 || fail "the palette did not scroll"
    "$windows" click "$palette" "*" 94 556 || fail "no click on the palette"
    "$windows" click Morvane Morvane 300 430 || fail "no click in the diagram"
    "$windows" wheel "$palette" "*" 180 300 -40 || fail "the palette did not scroll"
    "$windows" click "$palette" "*" 94 151 || fail "no click on the palette"
    "$windows" drag Morvane Morvane 129 215 330 450 || fail "no link drawn"
    "$windows" wait Stravon "*" 30 || fail "the link into the gate said nothing"
    over Stravon "with the link'"'"'s box up"
    "$windows" keys Stravon "*" Return || fail "the message box took no keys"
    gone Stravon
    over "$palette" "after the link'"'"'s box"
    "$windows" keys Morvane Morvane Control_L+o || fail "the editor took no Ctrl+O"
    "$windows" wait "Open File" "*" 30 || fail "Open did not open"
    over "Open File" "with Open up"
    "$windows" keys "Open File" "*" Escape || fail "Open took no keys"
    gone "Open File"
    over "$palette" "after Open was cancelled"
    "$windows" keys Morvane Morvane Control_L+s || fail "the editor took no Ctrl+S"
    "$windows" wait "Save As" "*" 30 || fail "Save As did not open"
    "$windows" keys "Save As" "*" Escape || fail "Save As took no keys"
    gone "Save As"
    over "$palette" "after Save As was cancelled"
    "$windows" keys Morvane Morvane Control_L+q || fail "the editor took no Ctrl+Q"
    "$windows" wait Stravon "*" 30 || fail "Ctrl+Q did not ask about the changed mission"
    over Stravon "with the question up"
    "$windows" keys Stravon "*" Alt_L+n || fail "the question took no keys"
    for _ in $(seq 100); do
      kill -0 $pid 2>/dev/null || break
      sleep 0.2
    done
    kill -0 $pid 2>/dev/null && fail "No to the question did not end the editor"
    wait $pid' run "$windows" "$morvane" -ME) || status=$?
if [ "$status" -ne 0 ]; then
  echo "morvane -ME without a window manager exited with status $status:" >&2
  cat "$folder/stderr.txt" >&2 || true
  exit 1
fi

# The saved mission played in a test game: its end pays and takes the game to the front end (the network browser,
# for a mission the console started).
: >"$game/keys"
(
  for _ in $(seq 1500); do
    grep -aqs "qxEngine: Using Game" "$game/Console.RTF" && break
    sleep 0.2
  done
  printf '%s' $'`LOADSCRIPT First\n`' >>"$game/keys"
  for _ in $(seq 1500); do
    sed -n '/LOADSCRIPT First/,$p' "$game/Console.RTF" 2>/dev/null | grep -aq "qxEngine: Using MPMenu" && break
    sleep 0.2
  done
  printf '%s' $'`EXIT\n' >>"$game/keys"
) &
status=0
(cd "$game" && XDG_DATA_HOME="$folder/player" LP_NUM_THREADS=0 SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
  MORVANE_TEST_KEYS_FILE="$game/keys" timeout 400 "$morvane" -F -M -W3 -TEST 2>"$folder/stderr.txt") || status=$?
if [ "$status" -ne 0 ] || ! sed -n '/LOADSCRIPT First/,$p' "$game/Console.RTF" | grep -aq "qxEngine: Using MPMenu" ||
  grep -aq "GameOver" "$game/Console.RTF"; then
  echo "the first mission did not play to its end (status $status):" >&2
  cat "$folder/stderr.txt" >&2
  grep -av "qxEngine: Using" "$game/Console.RTF" | tail -n 40 >&2 || true
  exit 1
fi
echo "morvane -ME started with a new mission and with a named mission, and closed in order; the recent list was kept;"\
  "under a window manager the palette stayed above the frame and picked the tools clicked; the first mission of"\
  "docs/Editor.md was built by its clicks, saved with its nodes alone in Scripts and played to its paid end; without"\
  "a window manager the palette and the boxes stayed above the frame and the question on leaving was answered"
