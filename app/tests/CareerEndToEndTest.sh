#!/usr/bin/env bash
# A new player's career in the real game binary, without a display (SDL's offscreen video driver), in a copy of the
# sample folder with a fresh profile, from the prologue to the second contact. The keys are typed from a file that
# grows as the game's log shows it ready for them; the game runs with "-TEST" given twice (the developer keys without
# the test start), and the missions are driven with the developer key I, which puts the player's car at its next gate.
# - Single player starts the prologue; the up arrow held takes the car through its gate and back to the select screen,
#   where the first row is open and Enter on the locked second row says that it is locked.
# - The first row's race against computer racers twice round the ring of streets (its start is checked for a rival's
#   roof in the view) is raced until won. On the first try the player drives straight on into the houses at the first
#   straight's end: the crashed car comes back on the road by itself and drives on under the held throttle. Then its
#   results, its high scores, and back on the select screen.
# - After each won mission the select screen's count of open missions grows by one and the next row is selected: the
#   night patrol is lost first (out of time, at eight times the clock's pace: the loss is booked, and the player is
#   back on the select screen, not at a game over), left with Esc and continued with Enter on the main menu, then won
#   (its end said in words); the centre loop is won; the borrowed police car's run opens the second contact.
# - With the money taken away, a lost race ends the career: the game over says why, the credits follow, and single
#   player starts the prologue again. The options and the credits are visited from the main menu too.
# A screenshot of each step is checked by its pixels. The run must end in order, with every file and every language
# text the screens asked for found.
# Usage: CareerEndToEndTest.sh MORVANE SAMPLE_DIR
set -euo pipefail
morvane=$1
sample=$2
shots_kept=career
source "$(dirname "$0")/OneGame.sh"
start_game -F -M -W3 -TEST -TEST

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

# red FILE TOP BOTTOM: the pixels of the alert colour in those rows left of x 240 (the contact page's texts).
red() {
  od -An -v -tu1 -w4 -j$((18 + (599 - $3) * 800 * 4)) -N$((($3 - $2 + 1) * 800 * 4)) "$1" |
    awk '{ x = (NR - 1) % 800; if (x < 240 && $3 >= 200 && $2 <= 110 && $1 <= 110) n++ } END { print n + 0 }'
}
# red_past FILE: the pixels of the alert colour right of the contact page (x 240 to 299), in rows 380 to 425, over the
# car section: a text of the page that runs past it.
red_past() {
  od -An -v -tu1 -w4 -j$((18 + (599 - 425) * 800 * 4)) -N$(((425 - 380 + 1) * 800 * 4)) "$1" |
    awk '{ x = (NR - 1) % 800; if (x >= 240 && x < 300 && $3 >= 200 && $2 <= 110 && $1 <= 110) n++ } END { print n + 0 }'
}
# rule FILE: the pixels of the page's orange in its rule over the requirements (the row at 420, x 10 to 239): 230
# when no text runs through it.
rule() {
  od -An -v -tu1 -w4 -j$((18 + (599 - 420) * 800 * 4)) -N$((800 * 4)) "$1" |
    awk '{ x = NR - 1; if (x >= 10 && x < 240 && $1 >= 4 && $1 <= 36 && $2 >= 104 && $2 <= 136 && $3 >= 184 && $3 <= 216) n++ } END { print n + 0 }'
}
# console LINE: the line typed on the console, which closes again (one key a frame: as long as a layer's first frames,
# which make the mission's shaders and textures).
console() {
  local before
  before=$(grep -ac -- " $1\\\\par" "$log") || true
  type_keys "\`$1"$'\n'"\`"
  wait_for " $1\\\\par" 240 $((before + 1))
}
# play SCRIPT: Enter on the select screen, and the mission's script runs in the game's layer.
started=0
play() {
  type_keys $'\n'
  started=$((started + 1))
  wait_for "qxLoadScreen: .*$1.qxScript started" 240 "$(($(grep -ac "qxLoadScreen: .*$1.qxScript started" "$log") + 1))"
  wait_on Game 240 5
}
# gates TEXT: the developer key I, a second apart, until the log holds TEXT once more than before.
gates() {
  local before deadline=$((SECONDS + 300))
  before=$(grep -ac -- "$1" "$log") || true
  until [ "$(grep -ac -- "$1" "$log")" -gt "$before" ]; do
    alive
    [ $SECONDS -lt $deadline ] || fail "no \"$1\" within 300 s of gates"
    type_keys "i"
    sleep 1
  done
}
# rivals_at_start FILE: the pixels of the rivals' blue paint below the player's car, between it and the chase camera.
rivals_at_start() {
  od -An -v -tu1 -w4 -j18 -N$(((599 - 380 + 1) * 800 * 4)) "$1" |
    awk '{ x = (NR - 1) % 800; if (x >= 250 && x < 550 && $1 > 70 && $1 > $3 + 50 && $1 > $2 + 40) n++ } END { print n + 0 }'
}
# where: the chase camera's place on the ground ("x z").
where() {
  camera | awk '{ print $1, $3 }'
}
# crash_and_back: once the countdown has let the cars go, the throttle is held up the west street, past the first
# corner's gate and on into the houses at the street's end, until the crash takes the car's controls (the log says
# where). The keys do nothing now; once the car has lain still it comes back on the road by itself, upright and under
# control (the log says where): the throttle held again drives it on, as the chase camera's place ("CAMLOC") shows.
# All of it at the clock's own pace: passing the first gate gives the car twenty seconds to reach the next, and they
# run meanwhile.
crash_and_back() {
  wait_for "qxRushStart: the drivers are let go" 60
  type_keys "{+Up}"
  wait_for "qxCar: the local car loses its controls at " 240
  type_keys "{-Up}"
  wait_for "qxCar: the local car, last on the ground at .*, respawns at " 120
  local back moved=0 deadline=$((SECONDS + 60))
  back=$(where)
  type_keys "{+Up}"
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
}
# race SCRIPT: the race played to its end by gates, its results and (when it kept records) its high scores left with
# Enter; true when the player's car finished first.
race() {
  play "$1"
  shot
  hud "$last"
  if [ "$1" = Contact1_C1 ] && [ "$(rivals_at_start "$last")" -ge 6600 ]; then
    fail "a rival's roof fills the view below the player's car at the race's start in $last"
  fi
  if [ "$1" = Contact1_C1 ] && [ "$tries" -eq 0 ]; then crash_and_back; fi
  gates "qxFinish: the local car"
  local won=1
  grep -a "qxFinish: the local car" "$log" | tail -n 1 | grep -qE "finished the race in place 1([^0-9]|\\\\|$)" || won=0
  wait_on Game 30
  shot
  results=$last
  # The results: the standing and the line under it in white in the band below the top picture, the table's rows.
  [ "$(bright "$results" 100 145 0 799)" -ge 200 ] || fail "the results in $results show no standing"
  [ "$(bright "$results" 415 560 20 400)" -ge 100 ] || fail "the results in $results show no table"
  local screens
  screens=$(grep -ac "qxEngine: Using FrontEnd" "$log") || true
  type_keys $'\n'
  wait_on Game 30
  if [ "$(grep -ac "qxEngine: Using FrontEnd" "$log")" -eq "$screens" ]; then
    # The high-score screen over the race: its backdrop over the whole screen, the records in its track table.
    shot
    scores=$last
    [ "$(pixel "$scores" 400 580)" != "$(pixel "$results" 400 580)" ] || fail "the high-score screen in $scores did not open"
    [ "$(pixel "$scores" 790 10)" = "$(pixel "$scores" 10 590)" ] || fail "the high-score screen in $scores leaves the race in view"
    [ "$(bright "$scores" 190 400 15 375)" -ge 100 ] || fail "the high-score screen in $scores shows no records"
    type_keys $'\n'
  fi
  wait_on FrontEnd 120
  [ "$won" -eq 1 ]
}
# said TEXT: the mission says TEXT: the log holds the message, and a screenshot taken while the game runs at a
# quarter of the clock's pace shows it as a subtitle in the cut-scene bars (black above, white words below). The
# bars slide in over the game's time, so the screenshot is taken again until they stand, for a minute at most.
said() {
  wait_for "qxGame: the message \"$1" 240
  local deadline=$((SECONDS + 60))
  while :; do
    shot
    [ "$(pixel "$last" 400 40)" = "000000" ] && [ "$(bright "$last" 520 599)" -ge 100 ] && return
    [ $SECONDS -lt $deadline ] ||
      fail "no cut-scene bar over the message \"$1\" or no words in it in $last: $(pixel "$last" 400 40)"
    pause 0.5
  done
}

wait_on Main 240
shot
mainmenu "$last"

# A fresh profile: single player plays the prologue.
type_keys $'\n'
wait_for "Prologue.qxScript started" 240
wait_on Game 240
shot
hud "$last"
# Straight up the street through the gate: the prologue's end takes the player to the select screen.
type_keys "{+Up}"
wait_on FrontEnd 240
type_keys "{-Up}"
opens 1 1
shot
selectscreen "$last"
# The second row waits for a mission won: Enter on it says that it is locked, above what it waits for.
select_first
type_keys "{Down}"
wait_on FrontEnd 30
shot
locked=$last
selected "$locked" 157 || fail "Down did not select the second mission in $locked"
[ "$(red "$locked" 462 474)" -ge 30 ] || fail "the select screen in $locked does not say why the second mission is locked"
type_keys $'\n'
wait_on FrontEnd 30 10
shot
[ "$(current)" = FrontEnd ] || fail "Enter on a locked mission left the select screen"
[ "$(red "$last" 403 417)" -ge 30 ] && [ "$(red "$locked" 403 417)" -lt 30 ] ||
  fail "Enter on the locked mission in $last does not say that it is locked"
# The words stay on the page, above its rule.
[ "$(red_past "$last")" -eq 0 ] || fail "the locked row's words in $last run past the contact page"
[ "$(rule "$last")" -eq 230 ] || fail "the locked row's words in $last run through the rule over the requirements"
type_keys "{Up}"
wait_on FrontEnd 30

# The first contact's first row: the race up the west street against three computer racers, until won. The start stands
# the four cars abreast: below the player's car the street shows, not the roof of a rival.
tries=0
until race Contact1_C1; do
  tries=$((tries + 1))
  [ $tries -lt 3 ] || fail "the player's car lost the first race three times with the gates taken by the developer key"
  select_first
done
opens 1 2
shot
selectscreen "$last"
selected "$last" 157 || fail "the won race did not select the mission it opened in $last"
[ "$(red "$last" 462 474)" -eq 0 ] || fail "the select screen in $last shows a lock on the second mission the won race opened"

# The night patrol, lost: at eight times the clock's pace its minute runs out. The loss is booked and the select screen
# comes back, with the row still open.
play Contact1_C2
console "T 8"
# The car stands; the car hunting it may wreck it first.
wait_for "qxGame: the message \"Mission failed" 240
wait_on FrontEnd 120
console "T 1"
opens 1 2
# The commands the console takes run at the end of a frame, after it has echoed them.
console "LISTBOUTS"
logged "Contact1_C2: Lost" 1 60 || fail "the lost night patrol is not among the races lost"

# Again, left with Esc: Enter on the main menu takes the player back to it (Continue), and the patrol is won.
play Contact1_C2
type_keys "{Escape}"
wait_on Main 60
type_keys $'\n'
wait_on Game 60
console "T 0.25"
gates "qxGame: the message \"Patrol done"
said "Patrol done"
console "T 1"
wait_on FrontEnd 240
opens 1 3
shot
selected "$last" 175 || fail "the won patrol did not select the centre loop in $last"

# The centre loop, until won (it pays once).
tries=0
until race Contact1_C3; do
  tries=$((tries + 1))
  [ $tries -lt 3 ] || fail "the player's car lost the centre loop three times with the gates taken by the developer key"
done
opens 1 4
shot
selected "$last" 193 || fail "the won centre loop did not select the borrowed police car in $last"

# The borrowed police car's run opens the second contact, whose page the select screen turns to.
play Contact1_C4
gates "qxGame: the message \"Back unseen"
wait_on FrontEnd 240
opens 2 1

# The money taken away to the last dollar (VORN adds to it): the prologue paid $1000, the sprint $1000, the patrol
# $500, the centre loop $1500 and the borrowed police car $2000, and nothing was charged. With no money the first
# contact's rows that ask for none stay open (below nothing, every row would lock), and a lost race, which pays
# nothing, ends the career: the game over says so, the credits follow, and single player plays the prologue again.
console "VORN -6000"
opens 2 0
type_keys "{PageUp}"
opens 1 3
select_first
play Contact1_C1
console "T 8"
wait_for "qxFinish: the local car is out of the race: out of time" 240
console "T 0.25"
# The results, and the high scores the earlier wins kept.
type_keys $'\n'
wait_on Game 30
type_keys $'\n'
said "Game over: your money has run out"
# The clock's pace is set back on the main menu: the game over ends by its own timer, and a line typed into its
# console as the credits take over would lose its Enter there.
wait_on Credits 240
type_keys "{Escape}"
wait_on Main 60
console "T 1"
type_keys $'\n'
wait_for "Prologue.qxScript started" 240 2
wait_on Game 240
type_keys "{Escape}"
wait_on Main 60
# The other screens a player meets from the main menu, for their texts: the options and the credits, each left with
# Esc (the multiplayer browser's are the LAN test's). Over a game left with Esc the main menu's current item is
# Continue, three rows above the options.
type_keys "{Down}{}{}{}{}{Down}{}{}{}{}{Down}"$'\n'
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
echo "a new player played the prologue, won the first race, lost and won the night patrol, won the centre loop and the borrowed police car's run into the second contact, and a lost race with no money ended the career in the game over"
