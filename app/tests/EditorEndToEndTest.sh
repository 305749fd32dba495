#!/usr/bin/env bash
# Runs the real binary with "-ME" without any display (it must refuse to start), then on a private X server (Xvfb through xvfb-run): once with no mission named (a
# new mission) and once naming a mission file. Each run is ended as a desktop session ends a program (SIGTERM,
# sent once the editor is up and handles it), must close its windows in order with status 0, and the run that
# opened a file must have kept it in the recent list of the configuration folder (here inside a temporary folder,
# never the user's own). A last run goes as a user goes under a window manager (openbox): the tool palette stands
# above the editor's frame at the start, after a click in the diagram and after a dialog closes, and a tool picked
# at the far end of the scrolled palette is the one placed (its settings dialog says which).
# Usage: EditorEndToEndTest.sh MORVANE MISSION_FILE
set -euo pipefail
morvane=$1
mission=$2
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
# the screen, its buttons two abreast, 94 and 270 pixels from its left; scrolled to its end, its last group's
# Checkpoint is 556 pixels down. The diagram's canvas starts 105 pixels down the frame's window.
status=0
(cd "$folder" && HOME="$folder/home" XDG_CONFIG_HOME="$folder/config" NO_AT_BRIDGE=1 timeout 180 \
  xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    windows=$1
    shift
    mkdir -p "$HOME"
    openbox --sm-disable >/dev/null 2>&1 &
    manager=$!
    "$windows" wm 60 || { echo "openbox did not start" >&2; exit 1; }
    "$@" 2>stderr.txt &
    pid=$!
    fail() {
      echo "$1" >&2
      "$windows" list >&2 || true
      kill -TERM $pid 2>/dev/null
      wait $pid
      kill $manager
      exit 1
    }
    above() {
      "$windows" above "Mission editor" "*" Morvane Morvane || fail "the palette stands below the editor'"'"'s frame $1"
    }
    "$windows" wait "Mission editor" "*" 120 || fail "the mission editor did not open"
    "$windows" wait Morvane Morvane 60 || fail "the editor'"'"'s frame did not open"
    above "at the start"
    "$windows" click Morvane Morvane 500 400 || fail "no click in the diagram"
    above "after a click in the diagram"
    "$windows" wheel "Mission editor" "*" 180 300 40 || fail "the palette did not scroll"
    "$windows" click "Mission editor" "*" 94 556 || fail "no click on the palette"
    "$windows" dclick Morvane Morvane 300 430 || fail "no double click in the diagram"
    "$windows" wait Checkpoint "*" 30 || fail "the tool picked at the palette'"'"'s end did not place a Checkpoint"
    "$windows" keys Checkpoint "*" Escape || fail "the dialog took no keys"
    for _ in $(seq 50); do
      "$windows" list | grep -q "title=.Checkpoint." || break
      sleep 0.2
    done
    above "after a dialog closed"
    # The session'"'"'s end asks whether to save the changed mission (a box of the program'"'"'s title beside the
    # frame): No.
    kill -TERM $pid
    for _ in $(seq 150); do
      [ "$("$windows" list | grep -c "title=.Morvane.")" -ge 2 ] && break
      sleep 0.2
    done
    "$windows" keys Morvane Morvane Alt_L+n || fail "the question took no keys"
    wait $pid
    status=$?
    kill $manager
    exit $status' run "$windows" "$morvane" -ME) || status=$?
if [ "$status" -ne 0 ]; then
  echo "morvane -ME under a window manager exited with status $status:" >&2
  cat "$folder/stderr.txt" >&2 || true
  exit 1
fi
echo "morvane -ME started with a new mission and with a named mission, and closed in order; the recent list was kept;"\
  "under a window manager the palette stayed above the frame and picked the tool clicked"
