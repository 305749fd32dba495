#!/usr/bin/env bash
# The multiplayer browser in the real game, kept on loopback: from the main menu's multiplayer item the browser
# opens (its LAN list listening on a free game port given by MORVANE_LAN_PORT); on the console "CONNECT
# 127.0.0.1:PORT" joins a host that this script plays (a listener that takes the connection and then ends it),
# the waiting screen returns to the browser when the host goes, and "CONNECT H:99999999" is refused with a line.
# The run ends with "EXIT" and a clean shutdown. Each key goes in once the log shows the game ready for it: a fixed
# count of frames (one key a frame) runs past the time limit where a loaded machine draws few frames a second.
# Usage: LanEndToEndTest.sh MORVANE SAMPLE_DIR
set -euo pipefail
morvane=$1
sample=$2
host_pid=
game_seconds=240
source "$(dirname "$0")/OneGame.sh"
stop_host() {
  if [ -n "$host_pid" ]; then kill "$host_pid" 2>/dev/null || true; fi
  cleanup
}
trap stop_host EXIT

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
# A new player first plays the prologue (single player; the up arrow held through its gate, whose end opens the
# select screen; Esc to the main menu), then multiplayer opens the browser. The console opened for CONNECT stays
# open for the second CONNECT and EXIT.
export MORVANE_LAN_PORT=$port MORVANE_LAN_ANNOUNCE=127.0.0.1
start_game -F -M -W3
wait_for "qxEngine: Using Main" 240
type_keys "$idle"$'\n'
wait_for "Prologue.qxScript started" 240
wait_for "qxEngine: Using Game" 240
type_keys "{+Up}"
wait_for "qxEngine: Using FrontEnd" 240
type_keys "{-Up}$idle{Escape}"
wait_for "qxEngine: Using Main" 60 2
type_keys "$idle{Down}"$'\n'
wait_for "qxEngine: Using MPMenu" 60
type_keys "$idle\`CONNECT 127.0.0.1:$port"$'\n'
wait_for "the connection to the host ended" 120
wait_for "qxEngine: Using MPMenu" 60 2
type_keys "${idle}CONNECT H:99999999"$'\n'
wait_for "CONNECT: the port must be 1 to 65535" 60
type_keys "${idle}EXIT"$'\n'
status=0
wait "$pid" || status=$?
pid=""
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
