#!/usr/bin/env bash
# On demand, not part of the test suite: four games of the real binary on loopback play the lobby's first network
# mission (the sample's Rush, which returns every machine to the lobby when its timer runs out) again and again for
# MINUTES (10 by default). The first game hosts a LAN game from the browser, the other three join it with
# "CONNECT 127.0.0.1:PORT"; in every lobby the three clients press Enter (ready) and the host Enter (start).
# Every 30 s each game's resident memory (VmRSS) goes into a table (lobby-soak-rss.txt in the current directory,
# or MORVANE_SOAK_TABLE). At the end every game EXITs cleanly, every start must have logged the same load screen
# handle, parameters and script handles on all four, no log may show a refused or dropped frame, and no game's
# memory may have grown by more than MORVANE_SOAK_GROWTH_MB (64) between the first sample after the first start
# and the last sample.
# Usage: LobbySoak.sh MORVANE SAMPLE_DIR [MINUTES]
set -euo pipefail
morvane=$(realpath "$1")
sample=$(realpath "$2")
minutes=${3:-10}
table=$(realpath "${MORVANE_SOAK_TABLE:-lobby-soak-rss.txt}")
growth_mb=${MORVANE_SOAK_GROWTH_MB:-64}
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

start host
type_keys host "$open_browser{Tab}"$'\n'
wait_for host "this machine's player is client"
for game in "${clients[@]}"; do
  start "$game"
  type_keys "$game" "$open_browser\`CONNECT 127.0.0.1:$port"$'\n'"\`"
done
for game in "${clients[@]}"; do wait_for "$game" "this machine's player is client"; done
wait_for host "joins the game (4 players)"

printf '%-8s %-7s' seconds starts >"$table"
for game in "${games[@]}"; do printf ' %9s' "$game(kB)" >>"$table"; done
echo >>"$table"
(
  began=$SECONDS
  while :; do
    printf '%-8s %-7s' $((SECONDS - began)) "$(log_count host "every machine has loaded; the game goes on")"
    for game in "${games[@]}"; do printf ' %9s' "$(rss_kb "${pid[$game]}")"; done
    echo
    sleep 30
  done >>"$table"
) &
sampler=$!

# One round: every lobby knows all four players, the clients get ready, the host starts, every machine loads, and
# the Rush plays until its end brings every machine back to a new lobby (a new login for each).
end=$((SECONDS + minutes * 60))
starts=0
while [ $SECONDS -lt $end ]; do
  round=$((starts + 1))
  wait_for host "joins the game (4 players)" "$round"
  for game in "${games[@]}"; do wait_for "$game" " is named " $((4 * round)); done
  for game in "${clients[@]}"; do type_keys "$game" $'\n'; done
  wait_for host "is ready" $((4 * round))
  type_keys host $'\n'
  for game in "${games[@]}"; do wait_for "$game" "every machine has loaded; the game goes on" "$round"; done
  starts=$round
  for game in "${games[@]}"; do wait_for "$game" "this machine's player is client" $((round + 1)); done
done
sleep 1
stop_sampler
sampler=
# The last sample: the games back in the lobby.
printf '%-8s %-7s' last "$starts" >>"$table"
for game in "${games[@]}"; do printf ' %9s' "$(rss_kb "${pid[$game]}")" >>"$table"; done
echo >>"$table"

exit_all

same_everywhere "starts (handle, seed, script)" "qxLobbyModel: the start: "
same_everywhere "player parameters" "qxLobbyModel: Player [0-9] handle "
same_everywhere "network loading (script, handle, players)" "qxLoadScreen: loading .* with the network"
same_everywhere "script start handles" "qxLoadScreen: the script starts at handle"
[ "$(lines host "qxLobbyModel: the start: " | wc -l)" -eq "$starts" ] || fail "the host logged other starts than $starts"
for game in "${games[@]}"; do
  signs=$(lines "$game" "refused|dropped|not allowed|took handle|already in use")
  [ -z "$signs" ] || fail "the game $game logged frames or handles out of step: $(echo "$signs" | head -n 5)"
done

# Memory: from the first sample after the first start to the last.
python3 - "$table" "$growth_mb" "${games[@]}" <<'PY' || fail "a game's memory grew by more than $growth_mb MB"
import sys
table, bound, games = sys.argv[1], float(sys.argv[2]) * 1024, sys.argv[3:]
rows = [line.split() for line in open(table).read().splitlines()[1:]]
rows = [row for row in rows if int(row[1]) >= 1 and "-" not in row[2:]]
assert len(rows) >= 2, "fewer than two samples after the first start"
first, last = rows[0], rows[-1]
grew = False
for i, game in enumerate(games):
    delta = int(last[2 + i]) - int(first[2 + i])
    print("%-6s first %8d kB  last %8d kB  growth %+7d kB" % (game, int(first[2 + i]), int(last[2 + i]), delta))
    grew = grew or delta > bound
sys.exit(1 if grew else 0)
PY
cat "$table"
echo "four games on loopback for $minutes minutes: $starts starts, the same handles, parameters and scripts on all four at each, no refused or dropped frame, memory within $growth_mb MB"
