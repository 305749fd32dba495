# Shared by the end-to-end scripts that play one game of the real binary without a display (SDL's offscreen video
# driver) and look at its screenshots (sourced, not run). The sourcing script sets morvane and sample, and may set
# shots_kept (a folder name: the screenshots are kept in MORVANE_TEST_OUTPUT/NAME when that is set). start_game
# ARGS... plays in a copy of the sample folder ($folder) with a fresh profile, for game_seconds (900) at most, and
# types the keys appended to its keys file.
folder=$(mktemp -d)
pid=""
log="$folder/Console.RTF"
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
  if [ -n "${shots_kept:-}" ] && [ -n "${MORVANE_TEST_OUTPUT:-}" ]; then
    rm -rf "${MORVANE_TEST_OUTPUT:?}/$shots_kept"
    mkdir -p "$MORVANE_TEST_OUTPUT/$shots_kept"
    cp "$folder"/Shot*.TGA "$MORVANE_TEST_OUTPUT/$shots_kept/" 2>/dev/null || true
  fi
  rm -rf "$folder"
}
trap cleanup EXIT
cp -r "$sample"/. "$folder"
: >"$folder/keys"
source "$(dirname "${BASH_SOURCE[0]}")/WaitOnGame.sh"

start_game() {
  (cd "$folder" && XDG_DATA_HOME="$folder/player" LP_NUM_THREADS=0 \
    SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy MORVANE_TEST_KEYS_FILE="$folder/keys" \
    exec timeout "${game_seconds:-900}" "$morvane" "$@") 2>"$folder/stderr" &
  pid=$!
}

fail() {
  echo "$1" >&2
  sed -e 's/\r$//' -e 's/\\par$//' -e 's/^\\cf[0-9] //' "$log" 2>/dev/null | grep -v "qxEngine: Using " | tail -n 80 >&2 || true
  tail -n 40 "$folder/stderr" >&2 || true
  exit 1
}
type_keys() {
  printf '%s' "$1" >>"$folder/keys"
}
alive() {
  kill -0 "$pid" 2>/dev/null || fail "the game ended early"
}
# pause SECONDS: as settle, for fractions of a second too.
pause() {
  alive
  sleep "$1"
  alive
}
# current: the layer that took over last ("Main", "Game", ...): the log names each once as it takes over.
current() {
  grep -a "qxEngine: Using " "$log" 2>/dev/null | tail -n 1 | sed -e 's/.*qxEngine: Using \([A-Za-z]*\).*/\1/'
}
# settle SECONDS: lets fades and slides run on (the log names a layer only as it takes over, not each frame).
settle() {
  local deadline=$((SECONDS + $1))
  while [ $SECONDS -lt $deadline ]; do
    alive
    sleep 0.2
  done
}
# wait_for TEXT SECONDS [COUNT]: until the log holds the text COUNT (1) times, else the test fails.
wait_for() {
  logged "$1" "${3:-1}" "$2" && return 0
  alive
  fail "the game did not log \"$1\" within $2 s"
}
# opens CONTACT COUNT: the select screen, once it has said how many missions of the contact shown are open, says
# COUNT of contact CONTACT (each screen says it as it comes and whenever it changes).
panels=0
opens() {
  wait_for "qxContactsPanel: contact" 240 $((panels + 1))
  panels=$(grep -ac "qxContactsPanel: contact" "$log")
  local said
  said=$(grep -a "qxContactsPanel: contact" "$log" | tail -n 1 | sed -e 's/.*qxContactsPanel: //' -e 's/\\par.*//')
  [ "$said" = "contact $1, $2 missions open" ] || fail "the select screen says \"$said\", not contact $1 with $2 open"
}
# The game's exit: "EXIT" typed on the console, status 0 and the shutdown line.
exit_game() {
  local status=0
  type_keys "\`EXIT"$'\n'
  wait "$pid" || status=$?
  pid=""
  [ "$status" -eq 0 ] || fail "morvane exited with status $status"
  grep -aq "Shutting down\.\.\." "$log" || fail "the game did not shut down in order"
}
# shot: a screenshot (SysRq), waited for; its path in $last.
last=""
shot() {
  shots=$((shots + 1))
  local file
  file=$(shot_file "$shots")
  type_keys "{PrintScreen}"
  if ! wait_shot "$shots"; then
    alive
    fail "no screenshot $file"
  fi
  whole "$file" 2>/dev/null || fail "the screenshot $file is not 800 x 600"
  last=$file
}
# picture FILE: the screenshot as a coarse grid of pixels (red, green, blue in hex; 10 rows of 10, from the top
# left), for a failure message to show what the game drew.
picture() {
  local y x row
  for y in 30 90 150 210 270 330 390 450 510 570; do
    row=""
    for x in 40 120 200 280 360 440 520 600 680 760; do
      row="$row $(pixel "$1" $x $y | sed -e 's/\(..\)\(..\)\(..\)/\3\2\1/')"
    done
    echo "$row"
  done
}
# bright FILE TOP BOTTOM [LEFT RIGHT]: the near-white pixels in that rectangle (the whole width by default).
bright() {
  od -An -v -tu1 -w4 -j$((18 + (599 - $3) * 800 * 4)) -N$((($3 - $2 + 1) * 800 * 4)) "$1" |
    awk -v l="${4:-0}" -v r="${5:-799}" '{ x = (NR - 1) % 800; if (x >= l && x <= r && $1 >= 200 && $2 >= 200 && $3 >= 200) n++ } END { print n + 0 }'
}
# camera: asks the console's "CAMLOC" (a developer command) where the chase camera is and how it is turned, and prints
# its place and its rotation's quaternion on one line: "px py pz x y z w".
camera() {
  local asked
  asked=$(grep -ac "Rot = " "$log") || true
  type_keys "\`CAMLOC"$'\n'"\`"
  wait_for "Rot = " 60 $((asked + 1))
  sed -e 's/\r$//' -e 's/\\par$//' "$log" | grep -a "Pos = \|Rot = " | tail -n 2 | sed -e 's/.*\(Pos\|Rot\) = //' |
    tr -d ',' | tr '\n' ' ' | awk '{ print $1, $2, $3, $4, $5, $6, $7 }'
}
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
