#!/usr/bin/env bash
# A network game left with Escape, then a single-player mission: two games of the real binary on loopback, the
# host from the browser's keys and a client with CONNECT, each past the prologue; both load a network mission. The
# host presses Escape (the main menu over its running game, the Continue item current), Down to single player and
# Enter, then Enter on the select screen: the mission chosen there must load without the network, its root trigger
# must put the player at the wheel, the city must load once for that start, and the client must hear that the host
# left.
# Usage: SinglePlayerAfterNetworkTest.sh MORVANE SAMPLE_DIR
set -euo pipefail
morvane=$(realpath "$1")
sample=$(realpath "$2")
games=(host one)
source "$(dirname "$0")/LoopbackGames.sh"

host_lobby
join_lobby
type_keys one $'\n'
wait_for host "is ready" 2
type_keys host $'\n'
for game in "${games[@]}"; do wait_for "$game" "every machine has loaded; the game goes on"; done
# The second game layer: the first was the prologue's.
wait_for host "qxEngine: Using Game" 2
drivers=$(log_count host "qxRushCreatePlayer: Player 1 .* from client 0")

fronts=$(log_count host "qxEngine: Using FrontEnd")
starts=$(log_count host "\.qxScript started with [1-9]")
networked=$(log_count host "with the network")
loads=$(log_count host "World\.QXW loaded")
type_keys host "$idle$idle{Escape}$idle$idle$idle$idle$idle$idle{Down}$idle"$'\n'
wait_for host "qxEngine: Using FrontEnd" $((fronts + 1))
type_keys host "$idle$idle$idle$idle$idle$idle"$'\n'
wait_for host "\.qxScript started with [1-9]" $((starts + 1))
# The select screen's first mission is a race: its first player, this machine's (client 0 without a network), takes a car.
wait_for host "qxRushCreatePlayer: Player 1 .* from client 0" $((drivers + 1))
wait_for one "qxNet: connection to the host closed"
exit_all

[ "$(log_count host "with the network")" -eq "$networked" ] || fail "the single-player mission was loaded with the network"
# One start, one load: the player waits for the city once.
[ "$(log_count host "World\.QXW loaded")" -eq $((loads + 1)) ] || fail "the single-player mission's city was not loaded once"
echo "a host left its network game for a single-player mission, which started and put the player in a car; the client saw the host leave"
