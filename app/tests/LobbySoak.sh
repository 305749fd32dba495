#!/usr/bin/env bash
# On demand, not part of the test suite: four games of the real binary on loopback play network missions from the
# lobby for MINUTES (10 by default). The first game hosts a LAN game from the browser, the other three join it with
# "CONNECT 127.0.0.1:PORT"; in every lobby the three clients press Enter (ready), and the host clicks the first
# network mission, the sample's Rush, and presses Enter (start): a Rush's pay opens the free drive below it and
# selects it, the free drive never returns to the lobby, and on the lobby page the arrow keys belong to the chat line. The Rush is a
# race once round the ring: the host's idle car runs out of time at its first gate, and Enter on the host's results
# returns every machine to a new lobby, where it is started again, until the time is up.
# Every 30 s each game's resident memory (VmRSS) goes into a table (lobby-soak-rss.txt in the current directory,
# or MORVANE_SOAK_TABLE); the four logs are kept beside it (the table's name with "-logs"). At the end every game
# EXITs cleanly, and the run fails when the four logged any start differently (load screen handle, seed, script,
# player parameters, script handles) or any return to the lobby differently (the objects the host mirrors and
# their counters), when a log shows a frame refused or dropped for an unknown handle or a player leaving the
# running game, or when a game's memory grew by more than MORVANE_SOAK_GROWTH_MB (96) between the first sample
# after the first start and the last sample.
# Usage: LobbySoak.sh MORVANE SAMPLE_DIR [MINUTES]
set -euo pipefail
morvane=$(realpath "$1")
sample=$(realpath "$2")
minutes=${3:-10}
table=$(realpath "${MORVANE_SOAK_TABLE:-lobby-soak-rss.txt}")
kept_logs=${table%.txt}-logs
# Ten minutes of Rushes grew a game by up to 63 MB after the first sample (the first missions' textures, sounds and
# pools filling up; it levels off after the third start): half as much again allows for a slower or busier machine.
growth_mb=${MORVANE_SOAK_GROWTH_MB:-96}
games=(host one two three)
clients=(one two three)
# A round is a load and a minute's Rush under sanitizers on a loaded machine.
game_seconds=$((minutes * 60 + 900))
wait_seconds=400
# Run by hand, the games get the sanitizer settings the test suite gives them (its leak suppressions among them).
here=$(cd "$(dirname "$0")" && pwd)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1:intercept_tls_get_addr=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/../../scripts/lsan.supp:print_suppressions=0}
source "$here/LoopbackGames.sh"
sampler=
stop_sampler() {
  if [ -n "$sampler" ]; then kill "$sampler" 2>/dev/null || true; fi
}
cleanup_extra=stop_sampler

# The game itself runs under timeout: its resident memory is that of timeout's child.
rss_kb() {
  local child
  child=$(cat "/proc/$1/task/$1/children" 2>/dev/null | awk '{print $1}')
  awk '/^VmRSS:/ {print $2}' "/proc/${child:-0}/status" 2>/dev/null || echo "-"
}

host_lobby
join_lobby

printf '%-8s %-7s' seconds starts >"$table"
for game in "${games[@]}"; do printf ' %9s' "$game(kB)" >>"$table"; done
echo >>"$table"
(
  began=$SECONDS
  while :; do
    # One write a row: stopping the sampler cannot leave half of one.
    row=$(printf '%-8s %-7s' $((SECONDS - began)) "$(log_count host "every machine has loaded; the game goes on")"
      for game in "${games[@]}"; do printf ' %9s' "$(rss_kb "${pid[$game]}")"; done)
    printf '%s\n' "$row"
    sleep 30
  done >>"$table"
) &
sampler=$!

# Until the soak's time is up: true once every game logged the text COUNT times; every game must still run.
all_logged_before_end() {
  local text=$1 count=$2 game behind
  while [ $SECONDS -lt $end ]; do
    behind=0
    for game in "${games[@]}"; do
      kill -0 "${pid[$game]}" 2>/dev/null || fail "the game $game ended in round $round"
      [ "$(log_count "$game" "$text")" -ge "$count" ] || behind=1
    done
    [ $behind -eq 1 ] || return 0
    sleep 1
  done
  return 1
}

# One round: every lobby knows all four players, the clients get ready, the host starts, every machine loads, and
# the mission plays until it brings every machine back to a new lobby (a new login for each) or the time is up.
end=$((SECONDS + minutes * 60))
starts=0
while [ $SECONDS -lt $end ]; do
  round=$((starts + 1))
  wait_for host "joins the game (4 players)" "$round"
  for game in "${games[@]}"; do wait_for "$game" " is named " $((4 * round)); done
  for game in "${clients[@]}"; do type_keys "$game" $'\n'; done
  wait_for host "is ready" $((4 * round))
  type_keys host "$idle{Click 60,139}$idle"$'\n'
  for game in "${games[@]}"; do wait_for "$game" "every machine has loaded; the game goes on" "$round"; done
  starts=$round
  # The Rush is a race: the host's car, idle at the grid, runs out of time at its first gate, and Enter on the host's
  # results ends the race for every machine.
  wait_for host "qxFinish: the local car is out of the race" "$round" || break
  type_keys host "$idle"$'\n'
  all_logged_before_end "this machine's player is client" $((round + 1)) || break
done
sleep 1
stop_sampler
wait "$sampler" 2>/dev/null || true
sampler=
# The last sample, in the lobby or in the game the time ran out in.
printf '%-8s %-7s' last "$starts" >>"$table"
for game in "${games[@]}"; do printf ' %9s' "$(rss_kb "${pid[$game]}")" >>"$table"; done
echo >>"$table"

# The signs of a game out of step are looked for in what the games logged before any of them was told to end: the
# players that leave a running game afterwards are the ones ending it.
declare -A played
# The log's last line is the document's closing brace, which the next message writes over: it is not counted.
for game in "${games[@]}"; do played[$game]=$(($(wc -l <"$root/$game/Console.RTF") - 1)); done
exit_all
rm -rf "$kept_logs"
mkdir -p "$kept_logs"
for game in "${games[@]}"; do cp "$root/$game/Console.RTF" "$kept_logs/$game.RTF"; done

problems=()
check_same() {
  local what=$1 pattern=$2 expected game
  expected=$(lines host "$pattern")
  [ -n "$expected" ] || problems+=("the host logged no $what")
  for game in "${clients[@]}"; do
    [ "$(lines "$game" "$pattern")" = "$expected" ] || problems+=("the game $game logged other $what than the host")
  done
}
check_same "starts (handle, seed, script)" "qxLobbyModel: the start: "
check_same "player parameters" "qxLobbyModel: Player [0-9] handle "
check_same "network loading (script, handle, players)" "qxLoadScreen: loading .* with the network"
check_same "script start handles" "qxLoadScreen: the script starts at handle"
# At each end of a mission that returned to the lobby: the objects the host mirrors (script objects, cars, player
# records) and their counters.
check_same "objects and counters at the games' ends" "qxFrontEnd: the network game ends with "
[ "$(lines host "qxLobbyModel: the start: " | wc -l)" -eq "$starts" ] || problems+=("the host logged other starts than $starts")
[ "$(lines host "qxNewCarMPSection: the game starts: " | grep -vc 'Scripts\\\\MP\\\\Contact1_C1\.qxScript' || true)" -eq 0 ] ||
  problems+=("the host started another mission than the Rush")

cat "$table"
echo
# Per game: the rounds it loaded, the lines compared with the host's, and the signs of a game out of step.
signs_pattern="refused|dropped|not allowed|left the game|took handle|already in use"
# A car's last state reaches the peers after its removal and is dropped there without a line; a state logged as
# dropped is one for a car this machine never had, and none is tolerated unless MORVANE_SOAK_LATE_STATES says so.
late_state="(qxCarData) for handle"
late_state_allowed=${MORVANE_SOAK_LATE_STATES:-0}
printf '%-6s %7s %7s %11s %13s %5s %6s\n' game loaded starts parameters "script starts" ends signs
for game in "${games[@]}"; do
  signs=$(head -n "${played[$game]}" "$root/$game/Console.RTF" | sed -e 's/\r$//' -e 's/\\par$//' -e 's/^\\cf[0-9] //' |
    grep -E "$signs_pattern" || true)
  late=$(echo -n "$signs" | grep -c "$late_state" || true)
  if [ "$late" -le "$late_state_allowed" ]; then signs=$(echo -n "$signs" | grep -v "$late_state" || true); fi
  printf '%-6s %7s %7s %11s %13s %5s %6s\n' "$game" "$(log_count "$game" "every machine has loaded; the game goes on")" \
    "$(lines "$game" "qxLobbyModel: the start: " | wc -l)" "$(lines "$game" "qxLobbyModel: Player [0-9] handle " | wc -l)" \
    "$(lines "$game" "qxLoadScreen: the script starts at handle" | wc -l)" \
    "$(lines "$game" "qxFrontEnd: the network game ends with " | wc -l)" "$(echo -n "$signs" | grep -c . || true)"
  [ -z "$signs" ] || problems+=("the game $game logged frames or players out of step: $(echo "$signs" | head -n 3)")
done
lines host "qxNewCarMPSection: the game starts: " | sed -E 's/.*starts: ([^,]*),.*/\1/' | sort | uniq -c

# Memory: from the first sample after the first start to the last.
python3 - "$table" "$growth_mb" "${games[@]}" <<'PY' || problems+=("a game's memory grew by more than $growth_mb MB")
import sys
table, bound, games = sys.argv[1], float(sys.argv[2]) * 1024, sys.argv[3:]
rows = [line.split() for line in open(table).read().splitlines()[1:]]
rows = [row for row in rows if int(row[1]) >= 1 and "-" not in row[2:]]
if len(rows) < 2:
    sys.exit("fewer than two samples after the first start")
first, last = rows[0], rows[-1]
grew = False
for i, game in enumerate(games):
    delta = int(last[2 + i]) - int(first[2 + i])
    print("%-6s first %8d kB  last %8d kB  growth %+7d kB" % (game, int(first[2 + i]), int(last[2 + i]), delta))
    grew = grew or delta > bound
sys.exit(1 if grew else 0)
PY
echo "logs: $kept_logs"
if [ ${#problems[@]} -gt 0 ]; then
  printf 'FAILED: %s\n' "${problems[@]}" >&2
  exit 1
fi
echo "four games on loopback for $minutes minutes: $starts starts, the same handles, parameters and scripts on all four at each start and the same objects and counters at each end, no refused or dropped frame, memory within $growth_mb MB"
