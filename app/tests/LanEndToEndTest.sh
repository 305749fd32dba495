#!/usr/bin/env bash
# The multiplayer browser in the real game, kept on loopback: from the main menu's multiplayer item the browser
# opens (its LAN list listening on a free game port given by MORVANE_LAN_PORT); on the console "CONNECT
# 127.0.0.1:PORT" joins a host that this script plays (a listener that takes the connection and then ends it),
# the waiting screen returns to the browser when the host goes, and "CONNECT H:99999999" is refused with a line.
# The run ends with "EXIT" and a clean shutdown.
# Usage: LanEndToEndTest.sh MORVANE SAMPLE_DIR
set -euo pipefail
morvane=$1
sample=$2
folder=$(mktemp -d)
host_pid=
cleanup() {
  if [ -n "$host_pid" ]; then kill "$host_pid" 2>/dev/null || true; fi
  rm -rf "$folder"
}
trap cleanup EXIT
cp -r "$sample"/. "$folder"

# The host: takes one connection on a port the system chose, reports it, holds it a moment and closes it.
python3 - "$folder/port" "$folder/host.log" <<'PY' &
import socket, sys, time
listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(1)
with open(sys.argv[1], "w") as f:
    f.write(str(listener.getsockname()[1]))
listener.settimeout(200)
connection, _ = listener.accept()
with open(sys.argv[2], "w") as f:
    f.write("accepted\n")
time.sleep(0.5)
connection.close()
PY
host_pid=$!
for _ in $(seq 50); do [ -s "$folder/port" ] && break; sleep 0.1; done
port=$(cat "$folder/port")

idle='{}{}{}{}{}{}{}{}{}{}'
wait="$idle$idle$idle$idle$idle$idle$idle$idle$idle$idle"
# A new player first plays the prologue (single player; the up arrow held through its gate, whose end opens the
# select screen; Esc to the main menu), then multiplayer opens the browser.
drive=""
for _ in $(seq 8); do drive="$drive$wait"; done
prologue="$idle"$'\n'"$wait$wait{+Up}$drive{-Up}$idle{Escape}$wait"
keys="$prologue$idle{Down}"$'\n'"$idle\`CONNECT 127.0.0.1:$port"$'\n'"$wait${wait}CONNECT H:99999999"$'\n'"${idle}EXIT"$'\n'
status=0
(cd "$folder" && XDG_DATA_HOME="$folder/player" LP_NUM_THREADS=0 MESA_SHADER_CACHE_DISABLE=true \
  SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy MORVANE_LAN_PORT=$port MORVANE_LAN_ANNOUNCE=127.0.0.1 \
  MORVANE_TEST_KEYS=$keys timeout 240 "$morvane" -F -M -W3) || status=$?
log="$folder/Console.RTF"
fail() {
  echo "$1" >&2
  cat "$log" >&2 || true
  exit 1
}
[ "$status" -eq 0 ] || fail "morvane exited with status $status"
grep -q "Shutting down\.\.\." "$log" || fail "the run did not shut down in order"
grep -q "accepted" "$folder/host.log" 2>/dev/null || fail "CONNECT did not reach the host on port $port"
grep -q "the connection to the host ended" "$log" || fail "the waiting screen did not see the host go"
grep -q "CONNECT: the port must be 1 to 65535" "$log" || fail "CONNECT H:99999999 was not refused"
# The browser's pictures and texts are in the sample folder.
if grep -q "not found" "$log"; then
  fail "the browser missed files of the sample folder"
fi
if grep -q "is not in language" "$log"; then
  fail "the screens asked for texts the sample language file lacks"
fi
if grep -q "open the multiplayer browser first" "$log"; then
  fail "the browser was not the current layer when CONNECT was typed"
fi
