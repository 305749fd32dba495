#!/usr/bin/env bash
# Four games of the real binary on loopback, one host and three clients (as LoopbackGames.sh's join), and each
# player takes a car and paint of his own on the lobby's car page before the network Rush starts.
# - The car page is reached with the mouse: each game clicks the lobby's page button ("<<"). There the right
#   arrow steps to the next selectable car and a click on a paint swatch (found in the game's screenshot by its
#   plain colour) takes that paint. The page offers three of the sample's cars, the first two in red and blue: host and
#   three keep (three steps round to) the first car, one and two take the second; host and two the second paint, one and three the first.
# - Each game's screenshot of its car page shows the paint row and the preview's car in the chosen paint.
# - The host starts the first network mission of its list, whose one script every machine loads (the lobby picks
#   among a mission's scripts; the sample's have one each).
# - Every machine logs the same four players' cars, and each player drives the car type and paint he chose: two
#   types, two paints, four different pairs.
# - No game logs a frame out of step; every game ends with "EXIT".
# Usage: FourCarsEndToEndTest.sh MORVANE SAMPLE_DIR
set -euo pipefail
morvane=$(realpath "$1")
sample=$(realpath "$2")
games=(host one two three)
clients=(one two three)
source "$(dirname "$0")/LoopbackGames.sh"

# Each player's choice: the right arrows pressed on the car page, and the paints clicked in turn (the last holds).
declare -A arrows=([host]="" [one]="{Right}" [two]="{Right}" [three]="{Right}$idle{Right}$idle{Right}")
declare -A paints=([host]="1" [one]="1 0" [two]="1" [three]="0")
declare -A car_index=([host]=0 [one]=1 [two]=1 [three]=0)
# The lobby's page button in window pixels: its panel rests at x 300; the button is 50 x 50 at 450, 200 in it.
page_button="{Click 775,225}"

declare -A shots
# shoot GAME...: each game takes its next screenshot; once all are written, shot[GAME] names each one's file.
declare -A shot
shoot() {
  local game file deadline
  for game in "$@"; do
    shots[$game]=$((${shots[$game]:-0} + 1))
    shot[$game]=$(printf '%s/%s/Shot%04d.TGA' "$root" "$game" "${shots[$game]}")
    type_keys "$game" "$idle{PrintScreen}"
  done
  for game in "$@"; do
    file=${shot[$game]}
    deadline=$((SECONDS + 60))
    until [ -f "$file" ] && [ "$(stat -c %s "$file")" -ge $((18 + 800 * 600 * 4)) ]; do
      kill -0 "${pid[$game]}" 2>/dev/null || fail "the game $game ended while it was to take the screenshot $file"
      [ $SECONDS -lt $deadline ] || fail "$game took no screenshot $file"
      sleep 0.2
    done
  done
  # Written whole before anyone reads it.
  sleep 0.5
}

# car_page FILE: the car page's paint row and preview as the screenshot shows them: "SWATCHES RED BLUE", the
# swatches' centres left to right ("x,y;x,y", "-" for none), and how many pixels of the preview below the row
# are clearly red or clearly blue (the car's body; the evening sky behind it is neither).
car_page() {
  python3 - "$1" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
width, height = int.from_bytes(data[12:14], "little"), int.from_bytes(data[14:16], "little")
depth, top_down = data[16] // 8, data[17] & 0x20
pixels = data[18 + data[0]:]
def rgb(x, y):
    row = y if top_down else height - 1 - y
    i = (row * width + x) * depth
    return pixels[i + 2], pixels[i + 1], pixels[i]
def plain(c):
    # A swatch's plain paint: one channel strong, the others nearly nothing.
    r, g, b = c
    if r > 150 and g < 30 and b < 30:
        return "red"
    if b > 150 and r < 30 and g < 30:
        return "blue"
    return None
# A swatch is a button of 15 x 15 pixels in one plain colour (shaded from top to bottom, the same across):
# columns in that colour through at least 8 rows, in runs 12 to 16 wide, each row of the run one colour.
swatches = []
for top in range(200, 400):
    rows = range(top, top + 8)
    x = 300
    while x < 780:
        kind = plain(rgb(x, top))
        if kind is None:
            x += 1
            continue
        end = x
        while end < 780 and all(plain(rgb(end, y)) == kind and rgb(end, y) == rgb(x, y) for y in rows):
            end += 1
        if 12 <= end - x <= 16 and not any(abs(sx - (x + end) // 2) < 10 and abs(sy - top) < 16 for sx, sy in swatches):
            swatches.append(((x + end) // 2, top + 6))
        x = max(end, x + 1)
swatches.sort()
low = max([y for _, y in swatches], default=260) + 12
red = blue = 0
for y in range(low, 390):
    for x in range(320, 740):
        r, g, b = rgb(x, y)
        if r > 60 and r > 2.5 * g and r > 2.5 * b:
            red += 1
        elif b > 60 and b > 2.5 * r and b > 2.5 * g:
            blue += 1
print(";".join("%d,%d" % s for s in swatches) or "-", red, blue)
PY
}

host_lobby
join_lobby
for game in "${games[@]}"; do wait_for "$game" " is named " 4; done

# The car page, on every game: the page button clicked (once the lobby's panel, which slides in, has had some
# frames to come to rest) until the paint row shows.
declare -A page
for attempt in 1 2 3; do
  waiting=()
  for game in "${games[@]}"; do
    [ -n "${page[$game]:-}" ] && continue
    type_keys "$game" "$idle$idle$idle$page_button$idle$idle"
    waiting+=("$game")
  done
  [ ${#waiting[@]} -gt 0 ] || break
  shoot "${waiting[@]}"
  for game in "${waiting[@]}"; do
    read -r swatches _ <<<"$(car_page "${shot[$game]}")"
    [ "$swatches" = - ] || page[$game]=1
  done
done
for game in "${games[@]}"; do
  [ -n "${page[$game]:-}" ] || fail "the car page of $game never showed its paint row"
done

# The cars: the arrows, then the paint row (it moves with the car's name) found again and each paint clicked.
for game in "${games[@]}"; do type_keys "$game" "${arrows[$game]}$idle"; done
shoot "${games[@]}"
declare -A chosen
for game in "${games[@]}"; do
  read -r swatches _ <<<"$(car_page "${shot[$game]}")"
  IFS=';' read -r -a places <<<"$swatches"
  [ ${#places[@]} -eq 2 ] || fail "$game's car page shows the swatches $swatches, not two"
  for p in ${paints[$game]}; do
    type_keys "$game" "{Click ${places[$p]}}$idle"
    chosen[$game]=$p
  done
done
shoot "${games[@]}"
# The preview's car in the chosen paint: the first paint is red, the second blue (their swatches' colours). Every
# car has red rear lamps; a red car has nothing blue. (The pointer now covers the clicked swatch.) The preview
# turns the car: seen end on, or with its painted sides away from the light, it shows little lit paint, so a game
# whose shot does not show it is shot again, half a second apart, for up to ten shots; a car in the other paint
# shows it in none of them.
shows_paint() {
  local game=$1 swatches red blue
  read -r swatches red blue <<<"$(car_page "${shot[$game]}")"
  echo "$game: car ${car_index[$game]}, paint ${chosen[$game]}: swatches $swatches, $red red and $blue blue pixels in the preview"
  [ "$swatches" != - ] || fail "$game's car page lost its paint row after the choice"
  if [ "${chosen[$game]}" -eq 0 ]; then
    [ "$red" -ge 400 ] && [ "$blue" -le $((red / 10)) ]
  else
    [ "$blue" -ge 400 ] && [ "$blue" -gt "$red" ]
  fi
}
pending=("${games[@]}")
for attempt in $(seq 10); do
  again=()
  for game in "${pending[@]}"; do
    shows_paint "$game" || again+=("$game")
  done
  pending=("${again[@]}")
  [ ${#pending[@]} -gt 0 ] && [ "$attempt" -lt 10 ] || break
  sleep 0.5
  shoot "${pending[@]}"
done
for game in "${pending[@]}"; do
  [ "${chosen[$game]}" -eq 0 ] && fail "$game's preview does not show the first (red) paint"
  fail "$game's preview does not show the second (blue) paint"
done

# Ready (the clients), start (the host), and every machine loads the mission.
for game in "${clients[@]}"; do type_keys "$game" $'\n'; done
wait_for host "is ready" 4
type_keys host $'\n'
for game in "${games[@]}"; do wait_for "$game" "every machine has loaded; the game goes on"; done

# The host's first network mission, its one script, on every machine.
for game in "${games[@]}"; do
  [ -n "$(lines "$game" 'qxNewCarMPSection: the game starts: Scripts\\+MP\\+Contact1_C1\.qxScript,')" ] ||
    fail "$game did not start the first network mission"
  [ -n "$(lines "$game" 'qxLobbyModel: the start: .*script 0 of 1$')" ] || fail "$game chose among other scripts"
done

# The cars, alike on every machine, each as its player chose.
for game in "${games[@]}"; do wait_for "$game" "qxRushCreatePlayer: Player 4 (.*) drives car"; done
same_everywhere "player cars" "qxRushCreatePlayer: Player [0-9] .* drives car "
[ "$(lines host "qxRushCreatePlayer: Player [0-9] .* drives car " | wc -l)" -eq 4 ] || fail "not four player cars"
declare -A type_of pair_of
for game in "${games[@]}"; do
  id=$(lines "$game" "this machine's player is client" | head -n 1 | sed -E "s/.*player is client ([0-9]+).*/\1/")
  car=$(lines host "qxRushCreatePlayer: Player [0-9] \(.*\) drives car .*from client $id\$")
  [ "$(echo "$car" | grep -c .)" -eq 1 ] || fail "client $id ($game) does not drive one car: $car"
  type_of[$game]=$(echo "$car" | sed -E 's/.*, an? ([^ ]+) in paint.*/\1/')
  paint=$(echo "$car" | sed -E 's/.* in paint ([0-9]+),.*/\1/')
  [ "$paint" = "${chosen[$game]}" ] || fail "$game's player chose paint ${chosen[$game]} and drives: $car"
  pair_of[$game]="${type_of[$game]} $paint"
done
[ "${type_of[host]}" = "${type_of[three]}" ] && [ "${type_of[one]}" = "${type_of[two]}" ] &&
  [ "${type_of[host]}" != "${type_of[one]}" ] ||
  fail "the cars are not the ones chosen: host ${type_of[host]}, one ${type_of[one]}, two ${type_of[two]}, three ${type_of[three]}"
[ "$(printf '%s\n' "${pair_of[@]}" | sort -u | wc -l)" -eq 4 ] || fail "two players drive the same car and paint"

exit_all
for game in "${games[@]}"; do
  signs=$(lines "$game" "refused|which this machine does not have|not allowed|took handle|already in use")
  [ -z "$signs" ] || fail "the game $game logged frames out of step: $(echo "$signs" | head -n 3)"
done
echo "four games on loopback: four players, each in the car and paint he chose on the car page, alike on every machine: $(for g in "${games[@]}"; do printf '%s=%s; ' "$g" "${pair_of[$g]}"; done)"
