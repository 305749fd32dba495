#!/usr/bin/env bash
# Runs the real binary with "-ME" without any display (it must refuse to start), then on a private X server (Xvfb through xvfb-run): once with no mission named (a
# new mission) and once naming a mission file. Each run is ended as a desktop session ends a program (SIGTERM,
# sent once the editor is up and handles it), must close its windows in order with status 0, and the run that
# opened a file must have kept it in the recent list of the configuration folder (here inside a temporary folder,
# never the user's own).
# Usage: EditorEndToEndTest.sh MORVANE MISSION_FILE
set -euo pipefail
morvane=$1
mission=$2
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
echo "morvane -ME started with a new mission and with a named mission, and closed in order; the recent list was kept"
