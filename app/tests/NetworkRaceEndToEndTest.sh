#!/usr/bin/env bash
# Three games of the real binary on loopback race the sample's network Rush to its end, twice, by the README's keys.
# - A slow client: the second client's load stands still a while (MORVANE_TEST_LOAD_PAUSE), and the game is stopped
#   in it for longer than the host waits for a silent machine (the host goes on without it); what the host sent
#   meanwhile waits for its script, and it takes its own car (the same as on every other machine) and its view.
# - The host's player and the first client's drive up the street with the throttle held, into the houses: each car
#   loses its controls, comes back on the road on every machine, and drives on.
# - The second client's player quits (Escape, Up to Quit, Enter) as the race starts: both other machines take it out
#   of the race at once and the race ends without it: the host and the remaining client show the same results (the
#   host's times), Enter on the host goes on, and both book the result.
# - In the next race from the same lobby the remaining client's game is killed mid-race: the host's race reaches its
#   results all the same, and Enter books them.
# Usage: NetworkRaceEndToEndTest.sh MORVANE SAMPLE_DIR
set -euo pipefail
morvane=$(realpath "$1")
sample=$(realpath "$2")
games=(host one two)
source "$(dirname "$0")/LoopbackGames.sh"

# The host's clock at a pace ("T n" on its console), once its console said it took the command.
host_pace() {
  local before
  before=$(log_count host " T $1\\\\par")
  type_keys host "\`"
  sleep 0.5
  type_keys host "T $1"$'\n'
  sleep 0.5
  type_keys host "\`"
  wait_for host " T $1\\\\par" $((before + 1))
}
own_id() { lines "$1" "this machine's player is client" | tail -n 1 | sed -E "s/.*player is client ([0-9]+).*/\1/"; }
# car_of GAME: the car that GAME's player drives in the last race, as the host made it.
car_of() {
  lines host "qxRushCreatePlayer: Player [0-9] \(.*\) drives car .*from client $(own_id "$1")\$" | tail -n 1 |
    sed -E 's/.*drives car ([0-9]+),.*/\1/'
}
# changed A B: the share of pixels (in 1000ths) that differ by more than 48 in a colour channel between two shots.
changed() {
  python3 - "$@" <<'PY'
import sys
def pixels(path):
    data = open(path, "rb").read()
    return data[18 + data[0]:], data[16] // 8
a, depth = pixels(sys.argv[1])
b, _ = pixels(sys.argv[2])
differ = sum(1 for i in range(0, min(len(a), len(b)), depth)
             if max(abs(a[i] - b[i]), abs(a[i + 1] - b[i + 1]), abs(a[i + 2] - b[i + 2])) > 48)
print(differ * 1000 // (len(a) // depth))
PY
}
# shoot N: the host and the first client take their screenshots number N at once.
shoot() {
  local game shot deadline=$((SECONDS + 60))
  for game in host one; do type_keys "$game" "{PrintScreen}"; done
  for game in host one; do
    shot=$(printf '%s/%s/Shot%04d.TGA' "$root" "$game" "$1")
    until [ -s "$shot" ]; do
      [ $SECONDS -lt $deadline ] || fail "$game took no screenshot $1"
      sleep 0.2
    done
  done
  sleep 1
}
# game_pid GAME: the game's own process (the one start ran is the timeout that runs it, which passes on no stop or
# kill).
game_pid() {
  local child
  child=$(pgrep -P "${pid[$1]}" | head -n 1)
  [ -n "$child" ] || fail "no game process under ${pid[$1]} for $1"
  echo "$child"
}
# results GAME [COUNT]: the COUNT-th results line GAME logged, without its prefix.
results() { lines "$1" "qxFinish: the race is (won|lost): " | sed -n "${2:-1}p" | sed -E 's/.*the race is //'; }

# The three games play their prologues side by side, the second client's load made to stand still for a while once its
# scene is ready (it reads the host meanwhile, as a slow machine does); then the first hosts and the others join it.
start host
start one
start two MORVANE_TEST_LOAD_PAUSE=12
play_prologue host one two
type_keys host "$open_browser{Tab}"$'\n'
wait_for host "this machine's player is client"
# Both open the browser at once; they connect one after the other.
for game in one two; do type_keys "$game" "$open_browser"; done
for game in one two; do
  type_keys "$game" "\`CONNECT 127.0.0.1:$port"$'\n'"\`"
  wait_for "$game" "this machine's player is client"
done
wait_for host "joins the game (3 players)"
for game in "${games[@]}"; do wait_for "$game" " is named " "${#games[@]}"; done
for game in one two; do type_keys "$game" $'\n'; done
wait_for host "client [0-9]* is ready" "${#games[@]}"
type_keys host $'\n'

# The second client stops while its load stands still, until the host, having waited 10 s for a silent machine, has
# started its script (making the players' cars) and the game without it; what it sent reaches the client before its
# load is over (the stop counts in the load's pause, which has not run out when it was stopped).
wait_for two "the load stands still for"
held=$(game_pid two)
kill -STOP "$held"
wait_for host "every machine has loaded; the game goes on"
kill -CONT "$held"
for game in "${games[@]}"; do wait_for "$game" "every machine has loaded; the game goes on"; done
for game in "${games[@]}"; do wait_for "$game" "qxRushCreatePlayer: Player 4 (.*) drives car"; done
[ -n "$(lines two "messages from the host waited for the script and are delivered")" ] ||
  fail "the held client got nothing from the host while it loaded: the test did not hold it back long enough"
expected=$(lines host "qxRushCreatePlayer: Player [0-9] .* drives car ")
for game in one two; do
  [ "$(lines "$game" "qxRushCreatePlayer: Player [0-9] .* drives car ")" = "$expected" ] ||
    fail "the game $game made other player cars than the host"
  wait_for "$game" "qxRushStart: this machine's player takes car $(car_of "$game")"
done
wait_for host "qxRushStart: this machine's player takes car $(car_of host)"

wait_for host "qxRushStart: the drivers are let go"
# The second client's player quits the race at once, from its main menu: the others take it out of the race.
two_id=$(own_id two)
two_car=$(car_of two)
type_keys two "$idle{Escape}$idle$idle$idle$idle$idle{Up}$idle"$'\n'
# Its game ends meanwhile (its status is read after the race); the script ends it if it does not.
games=(host one)
end_two() { if [ -n "${pid[two]:-}" ]; then kill "${pid[two]}" 2>/dev/null || true; fi; }
cleanup_extra=end_two
for game in host one; do
  wait_for "$game" "qxGameWorld: player $two_id left the game (.*)"
  wait_for "$game" "qxFinish: car $two_car (.*) left the race with its player"
done
# The host's player and the first client's hold the throttle from the grid into the houses at the street's end.
for game in host one; do type_keys "$game" "{+Up}"; done
wait_for host "qxCar: the local car loses its controls at "
wait_for one "qxCar: the local car loses its controls at .* (on the host)"
for game in host one; do type_keys "$game" "{-Up}"; done
wait_for host "qxCar: the local car, last on the ground at .*, respawns at "
wait_for one "qxCar: the local car respawns at .* (placed by the host)"
# Back on the road, each drives on under the held throttle: the view moves. How far a car gets in a second of the
# wall's time depends on the machine's load, and a long drive reaches the next house, where the car comes back at the
# same place as before: so both take a shot a second, each set against the first, until every view has moved, and a
# shot counts only when the car had not come back again by the time it was asked for.
shoot 1
declare -A moved respawns
for game in host one; do
  moved[$game]=0
  respawns[$game]=$(log_count "$game" "qxCar: the local car.* respawns at ")
  type_keys "$game" "{+Up}"
done
shot=1
while :; do
  sleep 1
  for game in host one; do
    [ "${moved[$game]}" -ge 100 ] ||
      [ "$(log_count "$game" "qxCar: the local car.* respawns at ")" -eq "${respawns[$game]}" ] ||
      fail "the car of $game came back again before its view showed the drive (${moved[$game]}/1000 changed)"
  done
  shot=$((shot + 1))
  shoot "$shot"
  driving=0
  for game in host one; do
    [ "${moved[$game]}" -lt 100 ] || continue
    moved[$game]=$(changed "$root/$game/Shot0001.TGA" "$(printf '%s/%s/Shot%04d.TGA' "$root" "$game" "$shot")")
    [ "${moved[$game]}" -ge 100 ] || driving=1
  done
  [ "$driving" -eq 1 ] && [ "$shot" -lt 10 ] || break
done
for game in host one; do type_keys "$game" "{-Up}"; done
for game in host one; do
  echo "$game: ${moved[$game]}/1000 of the picture changed as the car that came back drove on"
  [ "${moved[$game]}" -ge 100 ] ||
    fail "the car of $game did not drive on after it came back (${moved[$game]}/1000 changed)"
done

# Nobody drives any more: the players run out of time on the host's clock, hurried on; the race ends for both.
host_pace 8
for game in host one; do wait_for "$game" "qxFinish: the race is "; done
[ "$(results host)" = "$(results one)" ] ||
  fail "the client showed other results than the host: \"$(results one)\" against \"$(results host)\""
[[ "$(results host)" == *" left"* ]] || fail "the results do not mark the player who left: $(results host)"
# Every car that finished did so at the same time on both machines: the host's.
[ "$(lines host "finished the race in place")" = "$(lines one "finished the race in place")" ] ||
  fail "the machines timed the finishers differently"
host_pace 1
type_keys host $'\n'
for game in host one; do wait_for "$game" "qxProfileCareerBook: .*Contact1_C1.* is recorded as"; done
status=0
wait "${pid[two]}" || status=$?
pid[two]=
[ "$status" -eq 0 ] || fail "the game two exited with status $status after Quit"

# The next race from the lobby, the client's game killed in it. Back in the lobby the client's player is named again.
one_id=$(own_id one)
wait_for host "client $one_id is named" 2
readies=$(log_count host "client [0-9]* is ready")
type_keys one "$idle"$'\n'
wait_for host "client [0-9]* is ready" $((readies + 1))
type_keys host "$idle"$'\n'
for game in host one; do wait_for "$game" "every machine has loaded; the game goes on" 2; done
wait_for host "qxRushStart: the drivers are let go" 2
host_pace 8
one_car=$(car_of one)
kill -KILL "$(game_pid one)"
wait "${pid[one]}" 2>/dev/null || true
pid[one]=
games=(host)
wait_for host "qxGameWorld: player $one_id left the game (.*)"
wait_for host "qxFinish: car $one_car (.*) left the race with its player"
wait_for host "qxFinish: the race is " 2
host_pace 1
type_keys host $'\n'
wait_for host "qxProfileCareerBook: .*Contact1_C1.* is recorded as" 2
exit_all
games=(host one two)
for game in host one two; do
  signs=$(lines "$game" "which this machine does not have|not allowed|took handle|already in use")
  [ -z "$signs" ] || fail "the game $game logged frames out of step: $(echo "$signs" | head -n 3)"
done
echo "three games raced: the held client got its car, both crashed cars came back and drove on, the race ended" \
  "for everyone after a player quit ($(results host)) and after a game was killed, and the host booked both"
