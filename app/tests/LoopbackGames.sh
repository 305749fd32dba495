# Shared by the scripts that play several games of the real binary on loopback (sourced, not run).
# The sourcing script sets morvane, sample and games (the game names) and may set game_seconds (how long a game may
# run at most, 600 by default: on a loaded machine three games of the sanitizer build took more than 300 s over the
# network Rush) and wait_seconds (how long wait_for waits, 150 by default). Each game plays in a copy of the sample
# folder under $root and types the keys appended to its keys file (MORVANE_TEST_KEYS_FILE).
root=$(mktemp -d)
declare -A pid
cleanup_extra=:
cleanup() {
  for game in "${games[@]}"; do
    if [ -n "${pid[$game]:-}" ]; then kill "${pid[$game]}" 2>/dev/null || true; fi
  done
  $cleanup_extra
  rm -rf "$root"
}
trap cleanup EXIT
# Interrupted, the script still ends its games.
trap 'exit 130' INT
trap 'exit 143' TERM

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

# start GAME [NAME=VALUE...]: the game in its own copy of the sample folder, with the extra environment given.
start() {
  local game=$1 folder=$root/$1
  shift
  mkdir -p "$folder"
  cp -r "$sample"/. "$folder"
  : >"$folder/keys"
  (cd "$folder" &&
    XDG_DATA_HOME="$folder/player" LP_NUM_THREADS=0 \
    SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy MORVANE_LAN_PORT=$port MORVANE_LAN_ANNOUNCE=127.0.0.1 \
    MORVANE_TEST_KEYS_FILE="$folder/keys" exec env "$@" timeout "${game_seconds:-600}" "$morvane" -F -M -W3) \
    2>"$root/$game.err" &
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
  local game=$1 text=$2 count=${3:-1} deadline=$((SECONDS + ${wait_seconds:-150}))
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

# Every game types "EXIT" and must end with status 0 after an orderly shutdown.
exit_all() {
  local status
  for game in "${games[@]}"; do type_keys "$game" "$idle\`EXIT"$'\n'; done
  for game in "${games[@]}"; do
    status=0
    wait "${pid[$game]}" || status=$?
    pid[$game]=
    [ "$status" -eq 0 ] || fail "the game $game exited with status $status"
    grep -q "Shutting down\.\.\." "$root/$game/Console.RTF" || fail "the game $game did not shut down in order"
  done
}

# The log's lines that match the pattern, without the log's markup.
lines() {
  sed -e 's/\r$//' -e 's/\\par$//' -e 's/^\\cf[0-9] //' "$root/$1/Console.RTF" | grep -E "$2" || true
}

# The lines every machine of one game must print alike, in order.
same_everywhere() {
  local what=$1 pattern=$2 expected
  expected=$(lines "${games[0]}" "$pattern")
  [ -n "$expected" ] || fail "the host logged no $what"
  for game in "${games[@]:1}"; do
    [ "$(lines "$game" "$pattern")" = "$expected" ] || fail "the game $game logged other $what than the host"
  done
}

idle='{}{}{}{}{}{}{}{}{}{}'
# From the main menu, the multiplayer item opens the browser on the local network.
open_browser="$idle{Down}"$'\n'"$idle"

# play_prologue GAME...: a new player, whichever item he chooses, plays the prologue first: single player starts it,
# the up arrow held drives the car up the street through its gate, whose end opens the select screen, and Esc
# goes back to the main menu. The games named play theirs side by side.
play_prologue() {
  local game
  for game in "$@"; do type_keys "$game" "$idle"$'\n'; done
  for game in "$@"; do
    wait_for "$game" "Prologue.qxScript started"
    type_keys "$game" "{+Up}"
  done
  for game in "$@"; do
    wait_for "$game" "qxEngine: Using FrontEnd"
    type_keys "$game" "{-Up}$idle{Escape}$idle$idle"
  done
}

# host_lobby [NAME=VALUE...]: the first game starts (with the extra environment given), plays its prologue and hosts
# a LAN game from the browser, and waits in its lobby.
host_lobby() {
  start "${games[0]}" "$@"
  play_prologue "${games[0]}"
  type_keys "${games[0]}" "$open_browser{Tab}"$'\n'
  wait_for "${games[0]}" "this machine's player is client"
}

# join_lobby: once the host waits in its lobby, every other game starts and they play their prologues side by side
# (one after another they took minutes on a loaded machine); then each joins it with "CONNECT" in the games' order,
# each once the one before it is in, until the host counts them all.
join_lobby() {
  local game
  for game in "${games[@]:1}"; do start "$game"; done
  play_prologue "${games[@]:1}"
  for game in "${games[@]:1}"; do
    type_keys "$game" "$open_browser\`CONNECT 127.0.0.1:$port"$'\n'"\`"
    wait_for "$game" "this machine's player is client"
  done
  wait_for "${games[0]}" "joins the game (${#games[@]} players)"
}

# Once the host waits in its lobby: every other game joins it, and once every lobby knows every player's name, the
# clients get ready, the host starts and every machine loads.
join_ready_start() {
  local game clients=("${games[@]:1}")
  join_lobby
  for game in "${games[@]}"; do wait_for "$game" " is named " "${#games[@]}"; done
  for game in "${clients[@]}"; do type_keys "$game" $'\n'; done
  wait_for "${games[0]}" "is ready" "${#games[@]}"
  type_keys "${games[0]}" $'\n'
  for game in "${games[@]}"; do wait_for "$game" "every machine has loaded; the game goes on"; done
}
