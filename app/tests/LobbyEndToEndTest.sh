#!/usr/bin/env bash
# Three games of the real binary on loopback play one lobby: the first hosts a LAN game from the browser's keys
# (the main menu's multiplayer item, Tab to the host button, Enter), the other two join it with the console's
# "CONNECT 127.0.0.1:PORT". Each client presses Enter (ready), then the host presses Enter (start); every game
# loads the sample mission and the loading handshake releases all three. Each game then ends with "EXIT".
# Every game types the keys this script appends to its keys file (MORVANE_TEST_KEYS_FILE) once the logs show
# that all games are ready for them, so a slow machine only makes the run longer.
# From the three Console.RTF: every player's name reached every lobby, and every game logged the same load
# screen handle, script and player parameters (handles, names, cars, colours, computer drivers).
# With "internet" the host first switches its browser to the Internet (Tab twice, Enter) and hosts there: a
# master server that this script plays registers the game, must receive the host's record with all three
# players, and must be told that the game is gone once it starts.
# The pictures: the browser's buttons are labelled, and a few seconds into the mission every machine's view shows the
# city and the HUD. On the local network the first client picks the host's game from the list after walking to a
# button, and Enter joins it.
# Usage: LobbyEndToEndTest.sh MORVANE SAMPLE_DIR [internet]
set -euo pipefail
morvane=$(realpath "$1")
sample=$(realpath "$2")
mode=${3:-lan}
games=(host one two)
source "$(dirname "$0")/LoopbackGames.sh"
master_pid=
stop_master() {
  if [ -n "$master_pid" ]; then kill "$master_pid" 2>/dev/null || true; fi
}
cleanup_extra=stop_master

# The master server: answers every request with a chunked reply (the registration with "CH_OK") and notes
# each request's path and body, one line each.
master=""
if [ "$mode" = internet ]; then
  python3 - "$root/master.port" "$root/master.log" <<'PY' &
import socket, sys
listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(8)
with open(sys.argv[1] + ".part", "w") as f:
    f.write(str(listener.getsockname()[1]))
import os
os.rename(sys.argv[1] + ".part", sys.argv[1])
answers = {"/Game_CreateHost.php": b"<CH_OK>", "/Game_UpdateHost.php": b"<UH_OK>", "/Game_DestroyHost.php": b"<DH_OK>"}
listener.settimeout(300)
while True:
    connection, _ = listener.accept()
    connection.settimeout(10)
    request = b""
    try:
        while b"\r\n\r\n" not in request:
            data = connection.recv(4096)
            if not data:
                break
            request += data
        head, _, body = request.partition(b"\r\n\r\n")
        length = 0
        for line in head.split(b"\r\n"):
            if line.lower().startswith(b"content-length:"):
                length = int(line.split(b":")[1])
        while len(body) < length:
            data = connection.recv(4096)
            if not data:
                break
            body += data
        path = head.split(b" ")[1].decode() if b" " in head else "?"
        with open(sys.argv[2], "a") as log:
            log.write(path + " " + body.decode("latin-1").replace("\r", "\\r").replace("\n", "\\n") + "\n")
        item = answers.get(path, b"")
        reply = b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Type: text/html\r\n\r\n"
        if item:
            reply += b"%x\r\n" % len(item) + item + b"\r\n"
        connection.sendall(reply + b"0\r\n\r\n")
    except OSError:
        pass
    connection.close()
PY
  master_pid=$!
  for _ in $(seq 100); do [ -s "$root/master.port" ] && break; sleep 0.1; done
  [ -s "$root/master.port" ] || fail "the master server did not start"
  master="127.0.0.1:$(cat "$root/master.port")"
  : >"$root/master.log"
fi

if [ -n "$master" ]; then start host MORVANE_MASTER_SERVER="$master"; else start host; fi
play_prologue host
if [ "$mode" = internet ]; then
  # The browser opens on the local network: Tab to the mode button, Enter; then Left to the host button.
  type_keys host "$open_browser{Tab}{Tab}"$'\n'"$idle{Left}"$'\n'
else
  # A picture of the browser first: its buttons say what they do.
  type_keys host "$open_browser$idle$idle$idle$idle$idle$idle{PrintScreen}$idle{Tab}"$'\n'
fi
wait_for host "this machine's player is client"

if [ "$mode" = internet ]; then
  start one
  play_prologue one
  type_keys one "$open_browser\`CONNECT 127.0.0.1:$port"$'\n'"\`"
else
  # The first client walks to a button, then picks the host's game from the list: Enter joins it.
  start one
  play_prologue one
  type_keys one "$open_browser{Tab}"
  wait_for one "qxMPScreen_Local: listed the game"
  type_keys one "$idle{Down}$idle"$'\n'
fi
start two
play_prologue two
type_keys two "$open_browser\`CONNECT 127.0.0.1:$port"$'\n'"\`"
for game in one two; do wait_for "$game" "this machine's player is client"; done
wait_for host "joins the game (3 players)"
# Every lobby knows every player's name before anyone is ready.
for game in "${games[@]}"; do wait_for "$game" " is named " 3; done

for game in one two; do type_keys "$game" $'\n'; done
wait_for host "is ready" 3
type_keys host $'\n'
for game in "${games[@]}"; do wait_for "$game" "every machine has loaded; the game goes on"; done
# A few seconds into the mission every machine takes a picture of its view.
sleep 8
for game in "${games[@]}"; do type_keys "$game" "{PrintScreen}$idle"; done
for game in "${games[@]}"; do
  shot=Shot0001.TGA
  if [ "$game" = host ] && [ "$mode" != internet ]; then shot=Shot0002.TGA; fi
  for _ in $(seq 100); do [ -s "$root/$game/$shot" ] && break; sleep 0.2; done
done

exit_all

# The pictures, read back: the browser's image buttons carry dark letters on their discs, and every machine sees
# the city (no flat screen) with the HUD's speedometer in its bottom-left corner.
python3 - "$root" "$mode" <<'PY' || fail "the pictures do not show what they must"
import struct, sys
root, mode = sys.argv[1], sys.argv[2]
def read(path):
    data = open(path, "rb").read()
    width, height = struct.unpack_from("<HH", data, 12)
    bpp, desc = data[16] // 8, data[17]
    pixels = data[18 + data[0]:]
    def at(x, y):
        row = y if desc & 0x20 else height - 1 - y
        i = (row * width + x) * bpp
        return pixels[i + 2], pixels[i + 1], pixels[i]
    return width, height, at
if mode != "internet":
    width, height, at = read(root + "/host/Shot0001.TGA")
    # The host, mode and refresh buttons: 64 x 64 discs at x 450, 535 and 620, y 50 (of 800 x 600).
    sx, sy = width / 800, height / 600
    for left in (450, 535, 620):
        dark = sum(1 for x in range(left + 8, left + 56) for y in range(50 + 28, 50 + 36)
                   if max(at(int(x * sx), int(y * sy))) < 40)
        assert dark >= 10, ("button at", left, "has no label", dark)
view = "Shot0002.TGA" if mode != "internet" else "Shot0001.TGA"
for game in ("host", "one", "two"):
    width, height, at = read(root + "/" + game + "/" + (view if game == "host" else "Shot0001.TGA"))
    counts = {}
    for y in range(0, height, 4):
        for x in range(0, width, 4):
            colour = at(x, y)
            counts[colour] = counts.get(colour, 0) + 1
    most = max(counts.values()) / sum(counts.values())
    assert most < 0.5 and len(counts) > 200, (game, "a flat screen", most, len(counts))
    blue = sum(1 for x in range(20, 120) for y in range(height - 120, height - 20)
               if at(x, y)[2] > 120 and at(x, y)[0] < 100)
    assert blue > 200, (game, "no speedometer", blue)
print("the browser's buttons are labelled; every machine sees the city and its HUD")
PY

# Three players, each named in every lobby.
ids=$(lines host "qxLobbyModel: client [0-9]+ joins the game" | sed -E 's/.*client ([0-9]+) joins.*/\1/')
[ "$(echo "$ids" | wc -l)" -eq 3 ] || fail "the host did not take three players: $ids"
for game in "${games[@]}"; do
  for id in $ids; do
    [ -n "$(lines "$game" "qxLobbyModel: client $id is named ")" ] || fail "the lobby of $game never named client $id"
  done
done
# The host's chat announced each player's first name; each client saw at least its own announcement.
[ "$(lines host "qxLobbyModel: chat: .* joins the game$" | wc -l)" -eq 3 ] || fail "the host's chat did not announce three names"
for game in one two; do
  [ -n "$(lines "$game" "qxLobbyModel: chat: .* joins the game$")" ] || fail "the chat of $game announced no name"
done

same_everywhere "start (handle, seed, script)" "qxLobbyModel: the start: "
same_everywhere "player parameters" "qxLobbyModel: Player [0-9] handle "
[ "$(lines host "qxLobbyModel: Player [0-9] handle ")" ] || fail "no player parameters"
[ "$(lines host "qxLobbyModel: Player [0-9] handle " | wc -l)" -eq 4 ] || fail "the game was not filled to four players"
[ "$(lines host "qxLobbyModel: Player [0-9] handle .*, computer$" | wc -l)" -eq 1 ] || fail "not one computer driver"
same_everywhere "network loading (script, handle, players)" "qxLoadScreen: loading .* with the network"
same_everywhere "script start handle" "qxLoadScreen: the script starts at handle"
for game in "${games[@]}"; do
  if grep -q "refused" "$root/$game/Console.RTF"; then
    fail "the game $game refused a frame: $(lines "$game" refused | head -n 3)"
  fi
done
if [ "$mode" = internet ]; then
  # The master server: the registration, the host's record (the last one with all three players, zero-filled
  # past the names), and the removal once the game started.
  python3 - "$root/master.log" <<'PY' || fail "the master server did not hear what an Internet host must tell it"
import re, struct, sys
requests = [line.rstrip("\n").split(" ", 1) for line in open(sys.argv[1], encoding="latin-1")]
paths = [path for path, _ in requests]
assert "/Game_CreateHost.php" in paths, paths
updates = [body for path, body in requests if path == "/Game_UpdateHost.php"]
assert updates, paths
assert paths[-1] == "/Game_DestroyHost.php", paths
def record(body):
    assert body.startswith("Data="), body[:20]
    data = re.sub(r"\$([0-9A-Fa-f]{2})", lambda m: chr(int(m.group(1), 16)), body[5:]).encode("latin-1")
    assert len(data) == 116, len(data)
    return data
last = record(updates[-1])
name = last[:64].split(b"\0")[0]
assert name and last[len(name):64] == b"\0" * (64 - len(name)), last[:64]
players, most = struct.unpack_from("<ii", last, 64 + 16 + 7 * 4)
assert (players, most) == (3, 4), (players, most)
print("master server: %d requests, %d updates, last %d of %d players" % (len(paths), len(updates), players, most))
PY
fi
echo "three games on loopback: two joined the host, all named, ready and started; the same start, players and script everywhere, and all released by the loading handshake"
