#!/usr/bin/env bash
# Three games of the real binary on loopback play one lobby: the first hosts a LAN game from the browser's keys
# (the main menu's multiplayer item, Tab to the host button, Enter), the other two join it with the console's
# "CONNECT 127.0.0.1:PORT". Each client presses Enter (ready), then the host presses Enter (start); every game
# loads the sample mission and the loading handshake releases all three. Each game then ends with "EXIT".
# Every game types the keys this script appends to its keys file (MORVANE_TEST_KEYS_FILE) once the logs show
# that all games are ready for them, so a slow machine only makes the run longer.
# From the three Console.RTF: every player's name reached every lobby, and every game logged the same load
# screen handle, script and player parameters (handles, names, cars, colours, computer drivers).
# Usage: LobbyEndToEndTest.sh MORVANE SAMPLE_DIR
set -euo pipefail
morvane=$(realpath "$1")
sample=$(realpath "$2")
root=$(mktemp -d)
games=(host one two)
declare -A pid
cleanup() {
  for game in "${games[@]}"; do
    if [ -n "${pid[$game]:-}" ]; then kill "${pid[$game]}" 2>/dev/null || true; fi
  done
  rm -rf "$root"
}
trap cleanup EXIT

fail() {
  echo "$1" >&2
  for game in "${games[@]}"; do
    echo "---- $game: Console.RTF" >&2
    sed -e 's/\r$//' -e 's/\\par$//' -e 's/^\\cf[0-9] //' "$root/$game/Console.RTF" >&2 2>/dev/null || true
    echo "---- $game: standard error" >&2
    tail -n 40 "$root/$game.err" >&2 2>/dev/null || true
  done
  exit 1
}

# A game port free for TCP and UDP a moment ago.
port=$(python3 - <<'PY'
import socket
for _ in range(50):
    stream = socket.socket()
    stream.bind(("127.0.0.1", 0))
    port = stream.getsockname()[1]
    datagram = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    try:
        datagram.bind(("", port))
    except OSError:
        continue
    finally:
        datagram.close()
        stream.close()
    print(port)
    break
PY
)
[ -n "$port" ] || fail "no free game port"

start() {
  local game=$1 folder=$root/$1
  mkdir -p "$folder"
  cp -r "$sample"/. "$folder"
  : >"$folder/keys"
  (cd "$folder" && XDG_DATA_HOME="$folder/player" LP_NUM_THREADS=0 MESA_SHADER_CACHE_DISABLE=true \
    SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy MORVANE_LAN_PORT=$port MORVANE_LAN_ANNOUNCE=127.0.0.1 \
    MORVANE_TEST_KEYS_FILE="$folder/keys" exec timeout 300 "$morvane" -F -M -W3) 2>"$root/$game.err" &
  pid[$game]=$!
}

type_keys() {
  printf '%s' "$2" >>"$root/$1/keys"
}

log_count() {
  local count
  count=$(grep -c -- "$2" "$root/$1/Console.RTF" 2>/dev/null) || true
  echo "${count:-0}"
}

# Waits until the game's log holds the text at least COUNT times; every game must still run meanwhile.
wait_for() {
  local game=$1 text=$2 count=${3:-1} deadline=$((SECONDS + 150))
  while [ "$(log_count "$game" "$text")" -lt "$count" ]; do
    for other in "${games[@]}"; do
      if [ -n "${pid[$other]:-}" ] && ! kill -0 "${pid[$other]}" 2>/dev/null; then
        fail "the game $other ended while $game waited for \"$text\""
      fi
    done
    [ $SECONDS -lt $deadline ] || fail "$game did not log \"$text\" $count times"
    sleep 0.2
  done
}

idle='{}{}{}{}{}{}{}{}{}{}'
open_browser="$idle{Down}"$'\n'"$idle"

start host
type_keys host "$open_browser{Tab}"$'\n'
wait_for host "this machine's player is client"

for game in one two; do
  start "$game"
  type_keys "$game" "$open_browser\`CONNECT 127.0.0.1:$port"$'\n'"\`"
done
for game in one two; do wait_for "$game" "this machine's player is client"; done
wait_for host "joins the game (3 players)"
# Every lobby knows every player's name before anyone is ready.
for game in "${games[@]}"; do wait_for "$game" " is named " 3; done

for game in one two; do type_keys "$game" $'\n'; done
wait_for host "is ready" 3
type_keys host $'\n'
for game in "${games[@]}"; do wait_for "$game" "every machine has loaded; the game goes on"; done

for game in "${games[@]}"; do type_keys "$game" "$idle\`EXIT"$'\n'; done
for game in "${games[@]}"; do
  status=0
  wait "${pid[$game]}" || status=$?
  pid[$game]=
  [ "$status" -eq 0 ] || fail "the game $game exited with status $status"
  grep -q "Shutting down\.\.\." "$root/$game/Console.RTF" || fail "the game $game did not shut down in order"
done

# The lines every machine of one game must print alike, in order.
lines() {
  sed -e 's/\r$//' -e 's/\\par$//' -e 's/^\\cf[0-9] //' "$root/$1/Console.RTF" | grep -E "$2" || true
}
same_everywhere() {
  local what=$1 pattern=$2 expected
  expected=$(lines host "$pattern")
  [ -n "$expected" ] || fail "the host logged no $what"
  for game in one two; do
    [ "$(lines "$game" "$pattern")" = "$expected" ] || fail "the game $game logged other $what than the host"
  done
}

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
echo "three games on loopback: two joined the host, all named, ready and started; the same start, players and script everywhere, and all released by the loading handshake"
