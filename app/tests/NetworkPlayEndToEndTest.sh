#!/usr/bin/env bash
# Three games of the real binary on loopback play the sample's network Rush together: the first hosts from the
# browser, the other two join with "CONNECT 127.0.0.1:PORT", get ready, and the host starts.
# - Every machine gives the four players the same cars, and each machine keeps its own crowd (its pedestrians
#   under this machine's own handles: a client's are in the client range).
# - Every lobby shows each player's name from its profile, and every machine names the players' cars with them.
# - The cars stand abreast, so that every player's first view is the street ahead: below each player's car, between
#   it and the chase camera, no other car's paint shows.
# - One client holds the throttle: its car drives on the host, which alone moves it, and so on every machine. Each
#   game takes three screenshots: two before (nothing may change much between them: the cars stand), one after
#   the drive; in the band of the picture where the cars stand abreast, the car that drove away from beside the
#   others, or the view from it, changes the picture.
# - The other client's player leaves the running game (EXIT): the host and the driving client take its car out.
# - No game logs a frame refused, dropped for a handle it never had, or not allowed; the others end with "EXIT".
# Usage: NetworkPlayEndToEndTest.sh MORVANE SAMPLE_DIR
set -euo pipefail
morvane=$(realpath "$1")
sample=$(realpath "$2")
games=(host one two)
source "$(dirname "$0")/LoopbackGames.sh"

# Each player's own name, in the profile a first short run of the game saved ("VORN 0" saves it) and this script
# renamed (as long as the default name, whose length the file gives): the lobbies and the players' cars must show
# these names.
declare -A name=([host]=Hannes [one]=Ottmar [two]=Teodor)
for game in "${games[@]}"; do
  mkdir -p "$root/$game"
  cp -r "$sample"/. "$root/$game"
  (cd "$root/$game" && XDG_DATA_HOME="$root/$game/player" LP_NUM_THREADS=0 \
    SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy MORVANE_TEST_KEYS="$idle\`VORN 0"$'\n'"EXIT"$'\n' \
    timeout 200 "$morvane" -F -M -W3) >/dev/null 2>&1 &
done
wait
for game in "${games[@]}"; do
  python3 - "$root/$game/player/morvane/Misc/Config.ZKS" "${name[$game]}" <<'PY' || fail "no profile to name for $game"
import sys
path, new = sys.argv[1], sys.argv[2]
data = open(path, "rb").read()
old = "Player"
for encode in (lambda t: t.encode("utf-16-le"), lambda t: t.encode("latin-1")):
    if encode(old) in data:
        open(path, "wb").write(data.replace(encode(old), encode(new), 1))
        break
else:
    sys.exit("the profile holds no default name")
PY
done

host_lobby
join_ready_start
# The host's clock slows before its countdown lets the cars go (why: see the steps in the game below). At the real
# pace its game takes the keys as they come; what is typed with the key that opens the console is lost.
wait_for host "qxEngine: Using Game" 2
type_keys host "\`"
sleep 0.4
type_keys host "T 0.1"$'\n'
sleep 0.4
type_keys host "\`"

# Every lobby knows every player by the name in its profile.
for game in "${games[@]}"; do
  for player in "${games[@]}"; do
    [ -n "$(lines "$game" "qxLobbyModel: client [0-9]+ is named ${name[$player]}")" ] ||
      fail "the lobby of $game never named the player of $player ${name[$player]}"
  done
done

# The four players' cars, alike everywhere; the client ids name the humans' machines.
for game in "${games[@]}"; do wait_for "$game" "qxRushCreatePlayer: Player 4 (.*) drives car"; done
same_everywhere "player cars" "qxRushCreatePlayer: Player [0-9] .* drives car "
[ "$(lines host "qxRushCreatePlayer: Player [0-9] .* drives car " | wc -l)" -eq 4 ] || fail "not four player cars"
own_id() { lines "$1" "this machine's player is client" | head -n 1 | sed -E "s/.*player is client ([0-9]+).*/\1/"; }
car_of() {
  lines host "qxRushCreatePlayer: Player [0-9] \(.*\) drives car .*from client $1\$" | sed -E 's/.*drives car ([0-9]+),.*/\1/'
}
for game in "${games[@]}"; do
  [ -n "$(lines host "qxRushCreatePlayer: Player [0-9] \(${name[$game]}\) drives car .*from client $(own_id "$game")\$")" ] ||
    fail "the car of $game's player is not named ${name[$game]}"
done
# The client of the higher player number drives, and the other client leaves.
number_of() {
  lines host "qxRushCreatePlayer: Player [0-9] \(.*\) drives car .*from client $(own_id "$1")\$" |
    sed -E 's/.*Player ([0-9]) .*/\1/'
}
if [ "$(number_of one)" -gt "$(number_of two)" ]; then driver=one leaver=two; else driver=two leaver=one; fi
leaver_id=$(own_id "$leaver")
leaver_car=$(car_of "$leaver_id")
[ -n "$leaver_id" ] && [ -n "$(car_of "$(own_id "$driver")")" ] && [ -n "$leaver_car" ] ||
  fail "the clients' cars are not among the players' cars (clients $(own_id "$driver") and $leaver_id)"

# Each machine's own crowd.
for game in "${games[@]}"; do wait_for "$game" "the crowd appears around this machine's view"; done
for game in one two; do
  ped=$(lines "$game" "the crowd appears around this machine's view" | head -n 1 | sed -E 's/.*pedestrian (-?[0-9]+).*/\1/')
  [ "${ped:-0}" -lt 0 ] || fail "the crowd of $game took the handle $ped, which is not one of its own"
done

# shoot N: every game takes its screenshot number N.
shoot() {
  local shot
  shot=$(printf 'Shot%04d.TGA' "$1")
  for game in "${games[@]}"; do type_keys "$game" "{PrintScreen}"; done
  for game in "${games[@]}"; do
    local deadline=$((SECONDS + 60))
    until [ -s "$root/$game/$shot" ]; do
      [ $SECONDS -lt $deadline ] || fail "$game took no screenshot $shot"
      sleep 0.2
    done
  done
  # Written whole before the next one is asked for.
  sleep 1
}

# The steps in the game must not race the mission's own clock: a Rush ends a while after its release, whatever it holds,
# and on a loaded machine the screenshots alone took longer than its minute; the mission then ended under the test,
# every machine went back to its lobby, whose chat line took what was typed after that, and the host sat there until
# killed. Nor may they race the computer's car: it is let go with the players, and its way comes down the players'
# street into their cars on the grid a few seconds of the host's clock later; the host, which judges every car's
# crashes, takes a struck car's controls and brings it back at a road far from there. On a loaded machine the host's
# clock ran for seconds between the release and a slower pace typed after it, and the computer's car struck a player's
# car before the stills. So the host, whose clock alone moves the cars and ends the mission, runs at a tenth of the
# clock's pace ("T 0.1") from before its release (its countdown), and at the real pace only while the client drives;
# each step first checks that every machine still plays the mission. Keys for the slowed host go in one at a time a
# while apart: its game takes the keys at its steps, a few a second at that pace, all that came since the last step
# together, and what is typed together with the key that opens the console is lost.
playing() {
  local game layer
  for game in "${games[@]}"; do
    layer=$(lines "$game" "qxEngine: Using " | tail -n 1 | sed -E 's/.*Using ([A-Za-z]+).*/\1/')
    [ "$layer" = Game ] || fail "the mission ended on $game (it runs $layer) before the test's step: $1"
  done
}
type_slowly() {
  local i
  for ((i = 0; i < ${#2}; i++)); do
    type_keys "$1" "${2:i:1}"
    sleep 0.4
  done
}
# host_console LINE: the line run on the host's console, the way a player makes sure of it on the slowed game. The
# console key goes in alone, and a screenshot after it: the game takes both at one of its steps or the screenshot at
# a later one, so once the picture is written the console is open (letters that came in the step that opened it never
# reached it: "EXIT" was once taken as "XIT" and the host never ended). The screenshot is removed, as the test's own
# are counted from 1. Then the line goes in, and again while the console echoes another line (one it took cut short).
host_console() {
  local number=1 shot before others attempt deadline
  while [ -e "$root/host/$(printf 'Shot%04d.TGA' "$number")" ]; do number=$((number + 1)); done
  shot=$root/host/$(printf 'Shot%04d.TGA' "$number")
  type_keys host "\`"
  sleep 0.4
  type_keys host "{PrintScreen}"
  deadline=$((SECONDS + 60))
  until [ -s "$shot" ]; do
    [ $SECONDS -lt $deadline ] || fail "the host took no screenshot after its console key"
    sleep 0.2
  done
  rm -f "$shot"
  for attempt in 1 2 3; do
    before=$(log_count host "^\\\\cf0 $1\\\\par")
    # The lines the console took: what was typed, upper case here, and no "qx...:" prefix.
    others=$(log_count host '^\\cf0 [A-Z0-9. ]*\\par')
    type_slowly host "$1"$'\n'
    deadline=$((SECONDS + ${wait_seconds:-150}))
    while [ "$(log_count host '^\\cf0 [A-Z0-9. ]*\\par')" -le "$others" ]; do
      [ $SECONDS -lt $deadline ] || fail "the host's console did not take the line \"$1\""
      [ -z "${pid[host]:-}" ] || kill -0 "${pid[host]}" 2>/dev/null || fail "the host ended while typing \"$1\""
      sleep 0.2
    done
    [ "$(log_count host "^\\\\cf0 $1\\\\par")" -le "$before" ] || return 0
    echo "the host's console took \"$(grep -a '^\\cf0 [A-Z0-9. ]*\\par' "$root/host/Console.RTF" | tail -n 1)\"," \
      "not \"$1\"; typed again" >&2
  done
  fail "the host's console took other lines than \"$1\" three times"
}
# host_pace SCALE: the host's clock at that pace, once its console said it took the command. Slowed, the console
# slides away over a second of the host's clock, ten of the wall's: the host's screenshots wait for that.
host_pace() {
  host_console "T $1"
  type_slowly host "\`"
  if [ "$1" != 1 ]; then sleep 12; fi
}
wait_for host " T 0.1\\\\par"
wait_for host "qxRushStart: the drivers are let go"
# Slowed, the countdown's last word stays a second of the host's clock, ten of the wall's, over the picture.
sleep 12
playing "the cars standing"
shoot 1
sleep 2
shoot 2
playing "the drive"
host_pace 1
type_keys "$driver" "{+Up}"
sleep 8
type_keys "$driver" "{-Up}"
host_pace 0.1
shoot 3

# changed A B [TOP BOTTOM]: the share of pixels (in 1000ths) that differ by more than 48 in a colour channel between
# two screenshots, in the rows from TOP to BOTTOM (counted from the top; the whole picture by default).
changed() {
  python3 - "$@" <<'PY'
import sys
def pixels(path):
    data = open(path, "rb").read()
    width, height = int.from_bytes(data[12:14], "little"), int.from_bytes(data[14:16], "little")
    depth = data[16] // 8
    return width, height, depth, data[18 + data[0]:]
width, height, depth, a = pixels(sys.argv[1])
_, _, _, b = pixels(sys.argv[2])
top, bottom = (int(sys.argv[3]), int(sys.argv[4])) if len(sys.argv) > 4 else (0, height - 1)
# The rows are stored from the bottom up.
first, last = (height - 1 - bottom) * width * depth, (height - top) * width * depth
differ = 0
for i in range(first, last, depth):
    if max(abs(a[i] - b[i]), abs(a[i + 1] - b[i + 1]), abs(a[i + 2] - b[i + 2])) > 48:
        differ += 1
print(differ * 1000 // ((bottom - top + 1) * width))
PY
}
# paint FILE: the pixels of car paint (red, as every player's car wears here) below the player's car in the
# middle of the picture, between it and the chase camera, where a car standing right behind it would show its roof.
paint() {
  od -An -v -tu1 -w4 -j18 -N$(((599 - 420 + 1) * 800 * 4)) "$1" |
    awk '{ x = (NR - 1) % 800; if (x >= 250 && x < 550 && $3 > 90 && $3 > $2 + 50 && $3 > $1 + 50) n++ } END { print n + 0 }'
}
# The cars stand abreast in the band of rows 260 to 420.
for game in "${games[@]}"; do
  roof=$(paint "$root/$game/Shot0001.TGA")
  still=$(changed "$root/$game/Shot0001.TGA" "$root/$game/Shot0002.TGA")
  moved=$(changed "$root/$game/Shot0002.TGA" "$root/$game/Shot0003.TGA" 260 420)
  echo "$game: $roof pixels of paint below the player's car at the start, $still/1000 of the picture changed while" \
    "the cars stood, $moved/1000 of the cars' band after the drive"
  [ "$roof" -lt 5400 ] || fail "a car's roof fills the view below the player's car of $game at the start ($roof pixels)"
  [ "$still" -le 30 ] || fail "the picture of $game changed while every car stood ($still/1000)"
  [ "$moved" -ge 50 ] || fail "the drive of $driver's car did not show on $game ($moved/1000 of the cars' band)"
done

# The other client leaves the running game: its car goes on the host and on the driving client.
playing "the leave"
type_keys "$leaver" "$idle\`EXIT"$'\n'
status=0
wait "${pid[$leaver]}" || status=$?
pid[$leaver]=
[ "$status" -eq 0 ] || fail "the game $leaver exited with status $status"
for game in host "$driver"; do
  wait_for "$game" "qxCar: car $leaver_car leaves the game with player $leaver_id"
done
games=(host "$driver")
host_console EXIT
exit_all
for game in host one two; do
  signs=$(lines "$game" "refused|which this machine does not have|not allowed|took handle|already in use")
  [ -z "$signs" ] || fail "the game $game logged frames out of step: $(echo "$signs" | head -n 3)"
done
echo "three games on loopback: the players' names and the same cars everywhere, a crowd of its own on each, $driver's car drove on every machine, $leaver's car went with its player, and no frame out of step"
