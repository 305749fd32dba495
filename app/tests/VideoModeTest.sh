#!/usr/bin/env bash
# A resolution chosen on the Video page is what the player sees in the game: the real binary runs windowed
# ("-F") on SDL's dummy video driver, whose display offers 1024 x 768 beside the menus' 800 x 600 (the window
# there has no OpenGL, so the device draws off screen). From the main menu: Options, Video, a screenshot of the
# page with its first focusable row (the resolution) focused, Right to the other resolution, back to the main
# menu, single player (the prologue, here the sample mission), a screenshot in the city, Esc to the main menu,
# a screenshot there, and "EXIT" typed on the console.
# The window takes 1024 x 768 for the game and 800 x 600 again for the menus (the log says so and the
# screenshots have those sizes); the city fills the larger picture with the HUD in its corners; the focused
# row is drawn in white (fading with the focus pulse), never in the disabled rows' blue-grey.
# Usage: VideoModeTest.sh MORVANE SAMPLE_DIR
set -euo pipefail
morvane=$1
sample=$2
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cp -r "$sample"/. "$folder"

idle='{}{}{}{}{}'
wait="$idle$idle$idle$idle$idle$idle"
# The keys up to single player go first; the rest once the log shows the game running the prologue: how many frames
# loading takes depends on the machine.
keys=$'\n'"$wait{Down}$idle{Down}$wait"$'\n'"$wait"$'\n'"$wait{PrintScreen}{Right}$wait{Escape}$wait{Escape}$wait"
keys="$keys{Up}$idle{Up}$wait"$'\n'
: >"$folder/keys"
status=0
(cd "$folder" && XDG_DATA_HOME="$folder/player" LP_NUM_THREADS=0 SDL_VIDEODRIVER=dummy \
  SDL_AUDIODRIVER=dummy MORVANE_TEST_KEYS=$keys MORVANE_TEST_KEYS_FILE="$folder/keys" exec timeout 240 "$morvane" -F -W3) &
game=$!
for _ in $(seq 2000); do
  grep -q "qxEngine: Using Game" "$folder/Console.RTF" 2>/dev/null && break
  kill -0 "$game" 2>/dev/null || break
  sleep 0.1
done
printf '%s' "$wait{PrintScreen}$idle{Escape}$wait$wait{PrintScreen}$idle\`EXIT"$'\n' >>"$folder/keys"
wait "$game" || status=$?
if [ "$status" -ne 0 ] || ! grep -q "Shutting down\.\.\." "$folder/Console.RTF"; then
  echo "morvane exited with status $status:" >&2
  cat "$folder/Console.RTF" >&2
  exit 1
fi
if ! grep -q "Prologue.qxScript started" "$folder/Console.RTF"; then
  echo "single player did not start the prologue:" >&2
  cat "$folder/Console.RTF" >&2
  exit 1
fi
# The window took the game's size, then the menus' again.
sizes=$(grep -o "qxWindow: Window size [0-9]* x [0-9]*" "$folder/Console.RTF" | tr '\n' ';')
if [ "$sizes" != "qxWindow: Window size 1024 x 768;qxWindow: Window size 800 x 600;" ]; then
  echo "the window did not take 1024 x 768 for the game and 800 x 600 for the menus: $sizes" >&2
  exit 1
fi

python3 - "$folder" <<'EOF'
import sys

folder = sys.argv[1]


def load(name):
    data = open(f"{folder}/{name}", "rb").read()
    width = data[12] | data[13] << 8
    height = data[14] | data[15] << 8

    def pixel(x, y):  # (red, green, blue), y from the top; the file's rows run from the bottom up
        at = 18 + ((height - 1 - y) * width + x) * 4
        return data[at + 2], data[at + 1], data[at]

    return width, height, pixel


def brightest(pixel, left, right, top, bottom):
    return max((pixel(x, y) for x in range(left, right) for y in range(top, bottom)), key=sum)


failures = []
for name, size in (("Shot0001.TGA", (800, 600)), ("Shot0002.TGA", (1024, 768)), ("Shot0003.TGA", (800, 600))):
    width, height, _ = load(name)
    if (width, height) != size:
        failures.append(f"{name} is {width} x {height}, not {size[0]} x {size[1]}")
if failures:
    sys.exit("\n".join(failures))

# The Video page: the disabled adapter row in blue-grey, the focused resolution row in white over the page's
# green (however far the pulse has faded it: red and blue alike, green a little above), the row below in white.
_, _, page = load("Shot0001.TGA")
adapter = brightest(page, 135, 200, 162, 176)
focused = brightest(page, 133, 220, 200, 214)
below = brightest(page, 135, 250, 216, 230)
if adapter[2] < adapter[0] + 15:
    failures.append(f"the disabled adapter row is not blue-grey: {adapter}")
# White at the alpha that gives the caption's red must give its green and blue too; the disabled grey (127, 127, 152)
# at any alpha gives more blue and less green than that. The brightest pixel may lie over the caption's black
# shadow rather than the page, so the ground is the page's colour darkened by some part of the shadow (t 0 to 1).
ground = page(300, 207)


def white_over(t):
    under = [ground[i] * t for i in range(3)]
    alpha = (focused[0] - under[0]) / (255 - under[0])
    white = [under[i] + (255 - under[i]) * alpha for i in range(3)]
    return abs(focused[1] - white[1]) + abs(focused[2] - white[2])


if focused[0] < 60 or min(white_over(step / 20) for step in range(21)) > 5:
    failures.append(f"the focused resolution row is not drawn in white: {focused} over {ground}")
if min(below) < 240:
    failures.append(f"the texture detail row is not white: {below}")

# The city at 1024 x 768: no black band where the 800 x 600 picture would end, the mini-map in the bottom right
# corner of the larger picture. Below the old picture's edge the points stand clear of the mission's message, which
# the prologue's briefing writes in white with a black shadow across the middle of the bottom band while the shot
# is taken.
_, _, city = load("Shot0002.TGA")
for x, y in ((1010, 300), (900, 750), (850, 700)):
    if sum(city(x, y)) < 60:
        failures.append(f"the city does not fill the 1024 x 768 picture at {x},{y}: {city(x, y)}")
# The mini-map's window (at 800 x 600 within 696..776, 496..576) scaled by 1024 / 800: the streets' grey over the
# blocks' dark ground.
window = [city(x, y) for x in range(891, 994) for y in range(635, 738)]
streets = sum(1 for r, g, b in window if 120 < r < 200 and abs(g - r) < 10 and b > r)
ground = sum(1 for r, g, b in window if r < 70 and g < 80 and b < 90 and b > r + 5)
if streets < 100 or ground < 1000:
    failures.append(f"no mini-map of the streets in the bottom right corner: {streets} street and {ground} ground pixels")
if failures:
    sys.exit("\n".join(failures))
EOF
