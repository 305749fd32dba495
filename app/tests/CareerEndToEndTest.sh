#!/usr/bin/env bash
# A new player's first career in the real game binary, without a display (SDL's offscreen video driver), in a copy
# of the sample folder with a fresh profile. The keys are typed from a file that grows as the game's log shows it
# ready for them. From the main menu single player starts the prologue; the player holds the up arrow until the
# prologue's end returns to the select screen; Enter starts the first contact's first mission, a race against
# computer racers twice round the ring of streets (its start is checked for a rival's roof in the view), where the
# player drives straight on into the houses at the first straight's end, the crashed car comes back on the road by
# itself and drives on, and then the player's car is taken from gate to gate with the developer key I (the game runs
# with "-TEST" given twice: the developer keys without the test start) until the player's race is over; Enter on the results opens the
# high-score screen, Enter there ends the race back on the select screen, and Esc goes to the main menu, where
# single player now opens the select screen at once; the options and the credits are visited too. A screenshot of each step is checked by its pixels. The run must end in order, with every file and
# every language text the screens asked for found.
# Usage: CareerEndToEndTest.sh MORVANE SAMPLE_DIR
set -euo pipefail
morvane=$1
sample=$2
shots_kept=career
source "$(dirname "$0")/OneGame.sh"
start_game -F -M -W3 -TEST -TEST

# wait_on LAYER SECONDS [FRAMES]: until the frames run that layer, and then FRAMES (60) frames more of it before
# the next key or screenshot (fades and slides): the window types one key a frame, so empty keys hold back what
# follows.
wait_on() {
  local deadline=$((SECONDS + $2)) more=${3:-60} i
  until [ "$(current)" = "$1" ]; do
    alive
    [ $SECONDS -lt $deadline ] || fail "the game did not come to the layer $1 within $2 s (it runs $(current))"
    sleep 0.2
  done
  for ((i = 0; i < more; i++)); do type_keys "{}"; done
}
mainmenu() {
  local top
  top=$(pixel "$1" 400 10)
  if [ "${top:0:2}" \< "30" ] || [ "${top:0:2}" \< "${top:4:2}" ]; then
    fail "the main menu in $1 does not show its dark blue picture at 400,10: $top"
  fi
  [ "$(bright "$1" 150 450)" -ge 500 ] || fail "the main menu in $1 shows no captions"
}
# selected FILE Y: whether the list's row at Y shows the highlight's orange.
selected() {
  local row
  row=$(pixel "$1" 220 "$2")
  [ ! "${row:4:2}" \< "a0" ] && [ ! "${row:0:2}" \> "80" ]
}
# select_first: Up on the select screen until its first mission's row is selected, a screenshot after each.
select_first() {
  for _ in 1 2 3 4; do
    selected "$last" 139 && return
    type_keys "{Up}"
    wait_on FrontEnd 30
    shot
  done
  selected "$last" 139 || fail "Up did not select the first mission in $last"
}
# near FILE X Y BGR: whether each of the pixel's bytes lies within 16 of the colour's (blue, green, red in hex).
near() {
  local seen i
  seen=$(pixel "$1" "$2" "$3")
  for i in 0 2 4; do
    [ $((16#${seen:i:2} - 16#${4:i:2})) -le 16 ] && [ $((16#${4:i:2} - 16#${seen:i:2})) -le 16 ] || return 1
  done
}
# selectscreen FILE: the first contact's page as painted, a selected row among the first four of the mission list,
# the mission's texts below it.
selectscreen() {
  # The page rests at (0, 50): its lit band behind the contact's name, the orange rule under the band, the dark inset
  # left of the list; right of the car preview the car section's pale glass over the backdrop's deep blue.
  near "$1" 280 60 7d6265 || fail "the select screen in $1 shows no contact band at 280,60: $(pixel "$1" 280 60)"
  near "$1" 280 117 1478c8 || fail "the select screen in $1 shows no rule under the band at 280,117: $(pixel "$1" 280 117)"
  near "$1" 5 150 000000 || fail "the select screen in $1 shows no inset left of the list at 5,150: $(pixel "$1" 5 150)"
  near "$1" 780 300 927c6f || fail "the select screen in $1 shows no glass over blue at 780,300: $(pixel "$1" 780 300)"
  selected "$1" 139 || selected "$1" 157 || selected "$1" 175 || selected "$1" 193 ||
    fail "the select screen in $1 shows no selected mission row"
  [ "$(bright "$1" 300 500 0 239)" -ge 200 ] || fail "the select screen in $1 shows no mission texts"
}
# The driver HUD: the tachometer's blue dial.
hud() {
  local dial
  dial=$(pixel "$1" 120 540)
  [ ! "${dial:0:2}" \< "60" ] || fail "no driver HUD in $1: dial $dial"
}

wait_on Main 240
shot
mainmenu "$last"

# A fresh profile: single player plays the prologue.
type_keys $'\n'
wait_for "Prologue.qxScript started" 240
wait_on Game 240
shot
prologue=$last
hud "$prologue"
# The briefing across the screen's lower half.
[ "$(bright "$prologue" 300 480 0 799)" -ge 100 ] || fail "the prologue in $prologue shows no briefing"
# Straight up the street through the gate: the prologue's end takes the player to the select screen.
type_keys "{+Up}"
wait_on FrontEnd 240
type_keys "{-Up}"
shot
selectscreen "$last"

# The prologue's pay opened more missions and selected one of them: up to the first contact's first mission, the
# race up the west street, and Enter.
select_first
type_keys $'\n'
# A screenshot of the race's start; then the crash and the way back; then the key that puts the player's car at its
# next gate, every second until the player's race is over.
wait_for "Contact1_C1.qxScript started" 240
wait_on Game 240 5
shot
hud "$last"
# The start stands the four cars abreast: below the player's car, between it and the chase camera, the street shows,
# not the roof of a rival (the rivals wear the blue paint).
rivals=$(od -An -v -tu1 -w4 -j$((18 + (599 - 599) * 800 * 4)) -N$(((599 - 380 + 1) * 800 * 4)) "$last" |
  awk '{ x = (NR - 1) % 800; if (x >= 250 && x < 550 && $1 > 70 && $1 > $3 + 50 && $1 > $2 + 40) n++ } END { print n + 0 }')
[ "$rivals" -lt 6600 ] || fail "a rival's roof fills the view below the player's car at the race's start in $last ($rivals blue pixels)"
# Once the countdown has let the cars go, the throttle is held up the west street, past the first corner's gate and on
# into the houses at the street's end, until the crash takes the car's controls (the log says where). The keys do
# nothing now; once the car has lain still it comes back on the road by itself, upright and under control (the log
# says where): the throttle held again drives it on, as the chase camera's place ("CAMLOC") shows. All of it at the
# clock's own pace: passing the first gate gives the car twenty seconds to reach the next, and they run meanwhile.
wait_for "qxRushStart: the drivers are let go" 60
type_keys "{+Up}"
wait_for "qxCar: the local car loses its controls at " 240
type_keys "{-Up}"
wait_for "qxCar: the local car, last on the ground at .*, respawns at " 120
# where: the chase camera's place on the ground ("x z").
where() {
  camera | awk '{ print $1, $3 }'
}
back=$(where)
type_keys "{+Up}"
moved=0
deadline=$((SECONDS + 60))
until [ "$moved" -ge 100 ]; do
  [ $SECONDS -lt $deadline ] ||
    fail "the car that came back after its crash did not drive on under the held throttle (the camera moved $moved)"
  pause 1
  moved=$(awk -v a="$back" -v b="$(where)" 'BEGIN { split(a, p, " "); split(b, q, " ")
    printf "%d\n", sqrt((q[1] - p[1]) ^ 2 + (q[2] - p[2]) ^ 2) }')
done
type_keys "{-Up}"
echo "the car crashed ($(grep -a "loses its controls" "$log" | head -n 1 | sed -e 's/.*controls //' -e 's/\\par.*//')), came" \
  "back on the road ($(grep -a "respawns at" "$log" | head -n 1 | sed -e 's/.*, respawns //' -e 's/\\par.*//')) and drove on"
deadline=$((SECONDS + 300))
until grep -aq "qxFinish: the local car" "$log"; do
  alive
  [ $SECONDS -lt $deadline ] || fail "the player's race did not end within 300 s"
  type_keys "i"
  sleep 1
done
wait_on Game 30
shot
results=$last
# The results: the standing and the line under it in white in the band below the top picture, the table's rows.
[ "$(bright "$results" 100 145 0 799)" -ge 200 ] || fail "the results in $results show no standing"
[ "$(bright "$results" 415 560 20 400)" -ge 100 ] || fail "the results in $results show no table"
grep -aq "qxFinish: the local car finished the race" "$log" || fail "the player's car did not finish the race"

# The high-score screen over the race: its backdrop and the player's time in its track table.
type_keys $'\n'
wait_on Game 30
shot
scores=$last
[ "$(pixel "$scores" 400 580)" != "$(pixel "$results" 400 580)" ] || fail "the high-score screen in $scores did not open"
[ "$(bright "$scores" 190 400 15 375)" -ge 100 ] || fail "the high-score screen in $scores shows no records"

# Enter ends the race: back on the select screen, then Esc to the main menu.
type_keys $'\n'
wait_on FrontEnd 120
shot
selectscreen "$last"
type_keys "{Escape}"
wait_on Main 60
shot
mainmenu "$last"
# Past the prologue, single player opens the select screen.
type_keys $'\n'
wait_on FrontEnd 60
shot
selectscreen "$last"
# The car preview turns the car in front of the select menu's evening sky: a warm glow at the horizon, paler sky
# above it and dusk below (a preview without it shows the flat panel behind).
sum_of() {
  local seen
  seen=$(pixel "$1" "$2" "$3")
  echo $((16#${seen:0:2} + 16#${seen:2:2} + 16#${seen:4:2}))
}
glow=$(pixel "$last" 330 300)
[ "$((16#${glow:4:2}))" -ge 200 ] && [ "$((16#${glow:4:2}))" -ge "$((16#${glow:0:2} + 60))" ] ||
  fail "the car preview in $last shows no warm horizon at 330,300: $glow"
for x in 330 730; do
  [ "$(sum_of "$last" $x 300)" -ge "$(($(sum_of "$last" $x 220) + 30))" ] &&
    [ "$(sum_of "$last" $x 300)" -ge "$(($(sum_of "$last" $x 380) + 150))" ] ||
    fail "the car preview in $last shows no sky's gradient at x $x"
done
# The first contact's second mission waits for a mission that paid out: the race's won end pays, so a won race opens
# it, and a lost one leaves it locked, which the select screen says in the alert colour between the money and the
# respect lines, where the first mission shows nothing. Whether the player wins depends on how the rivals fare on
# the machine's pace, so the log's place decides which of the two the screen must show.
alert() {
  od -An -v -tu1 -w4 -j$((18 + (599 - 474) * 800 * 4)) -N$(((474 - 462 + 1) * 800 * 4)) "$1" |
    awk '{ x = (NR - 1) % 800; if (x < 240 && $3 >= 200 && $2 <= 110 && $1 <= 110) n++ } END { print n + 0 }'
}
select_first
first=$last
type_keys "{Down}"
wait_on FrontEnd 30
shot
selected "$last" 157 || fail "Down did not select the second mission in $last"
[ "$(alert "$first")" -eq 0 ] || fail "the select screen in $first shows a lock on the open first mission"
if grep -aqE "qxFinish: the local car finished the race in place 1([^0-9]|$)" "$log"; then
  outcome=won
  [ "$(alert "$last")" -eq 0 ] || fail "the select screen in $last shows a lock on the second mission the won race opened"
else
  outcome=lost
  [ "$(alert "$last")" -ge 30 ] || fail "the select screen in $last does not say why the second mission is locked"
fi
type_keys "{Escape}"
wait_on Main 60
# The other screens a player meets from the main menu, for their texts: the options and the credits, each left with
# Esc (the multiplayer browser's are the LAN test's).
type_keys "{Down}{}{}{}{}{Down}"$'\n'
wait_on Options 60
type_keys "{Escape}"
wait_on Main 60
type_keys "{Down}"$'\n'
wait_on Credits 60
type_keys "{Escape}"
wait_on Main 60
exit_game
if grep -a "not found" "$log" >&2; then fail "the career missed files of the sample folder"; fi
if grep -a "is not in language" "$log" >&2; then fail "the screens asked for texts the sample language file lacks"; fi
# The race's records, kept under the mission's script in the saved profile.
grep -aq "Contact1_C1" "$folder/player/morvane/Misc/Config.ZKS" || fail "the race's records are not in the profile"
echo "a new player played the prologue to its end, raced the first mission against computer racers ($outcome) to its results and high scores, and came back to the select screen and the main menu"
