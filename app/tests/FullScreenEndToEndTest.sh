#!/usr/bin/env bash
# The real binary full screen (no "-F") on a private X server without a window manager (Xvfb through xvfb-run,
# 1280 x 1024, a display that cannot show 800 x 600): nobody but the game sizes its window there. The window covers
# the screen, and the main menu the screen shows is laid out for it: each item's caption lies whole on the screen,
# before a game and after one has been left (with Continue above the others), and the menu's backdrop reaches the
# screen's far corner. Keys come through the X server as a player types them (XWindows.py); the game ends through
# its console and must shut down in order.
# Usage: FullScreenEndToEndTest.sh MORVANE SAMPLE_DIR
set -euo pipefail
morvane=$(realpath "$1")
sample=$(realpath "$2")
tools=$(cd "$(dirname "$0")" && pwd)
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cp -r "$sample"/. "$folder/game"

status=0
(cd "$folder/game" && XDG_DATA_HOME="$folder/player" LP_NUM_THREADS=0 \
  SDL_AUDIODRIVER=dummy NO_AT_BRIDGE=1 timeout 600 xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    tools=$1
    shift
    log=Console.RTF
    "$@" 2>stderr &
    pid=$!
    fail() {
      echo "$1" >&2
      kill $pid 2>/dev/null || true
      exit 1
    }
    # wait_log TEXT COUNT: until the log holds the text COUNT times; the game must run meanwhile.
    wait_log() {
      for _ in $(seq 2400); do
        count=$(grep -ac -- "$1" "$log" 2>/dev/null) || true
        [ "${count:-0}" -lt "$2" ] || return 0
        kill -0 $pid 2>/dev/null || fail "the game ended while waiting for \"$1\""
        sleep 0.1
      done
      fail "the game did not log \"$1\" $2 times"
    }
    keys() { "$tools/XWindows.py" keys Morvane morvane "$@" || fail "no game window to type $* into"; }
    # shot FILE: once the menu has faded in (a second of frames after the log names it), what the screen shows of
    # the game window.
    shot() {
      sleep 3
      "$tools/XWindows.py" shot Morvane morvane "$1" || fail "no picture of the game window"
    }
    "$tools/XWindows.py" wait Morvane morvane 240 || fail "no game window"
    wait_log "qxEngine: Using Main" 1
    "$tools/XWindows.py" list >windows
    shot ../menu.png
    # A new player: single player starts the prologue; Esc leaves it for the main menu, which now offers Continue.
    keys Return
    wait_log "Prologue.qxScript started" 1
    wait_log "qxEngine: Using Game" 1
    keys Escape
    wait_log "qxEngine: Using Main" 2
    shot ../continue.png
    keys grave
    keys E X I T Return
    for _ in $(seq 600); do
      kill -0 $pid 2>/dev/null || break
      sleep 0.1
    done
    wait $pid' run "$tools" "$morvane" -M -W3) || status=$?
[ "$status" -eq 0 ] || {
  echo "the game exited with status $status" >&2
  tail -n 40 "$folder/game/stderr" >&2 || true
  exit 1
}
grep -aq "Shutting down\.\.\." "$folder/game/Console.RTF" || { echo "the game did not shut down in order" >&2; exit 1; }

# items PNG COUNT: the picture holds COUNT bands of caption rows (near-white pixels left of the middle, away from
# the pointer in the corner), none of them touching an edge of the picture, and the backdrop's blue at its top right.
items() {
  python3 - "$1" "$2" <<'PY'
import struct, sys, zlib
path, expected = sys.argv[1], int(sys.argv[2])
data = open(path, "rb").read()
width, height = struct.unpack(">II", data[16:24])
raw, at = b"", 8
while at < len(data):
    length, kind = struct.unpack(">I4s", data[at:at + 8])
    if kind == b"IDAT":
        raw += data[at + 8:at + 8 + length]
    at += 12 + length
raw = zlib.decompress(raw)
stride = 1 + 3 * width
def pixel(x, y):
    at = y * stride + 1 + 3 * x
    return raw[at], raw[at + 1], raw[at + 2]
lit = [sum(1 for x in range(40, width // 2) if min(pixel(x, y)) >= 200) >= 3 for y in range(height)]
bands, start = [], None
for y, on in enumerate(lit + [False]):
    if on and start is None:
        start = y
    elif not on and start is not None:
        bands.append((start, y - 1))
        start = None
print(f"{path}: {width} x {height}, caption rows {bands}")
if len(bands) != expected:
    sys.exit(f"{len(bands)} captions on the screen, not {expected}")
if bands[0][0] == 0 or bands[-1][1] == height - 1:
    sys.exit("a caption runs off the screen")
red, green, blue = pixel(width - 20, 20)
if blue < red + 20:
    sys.exit(f"no backdrop at the top right corner: {red}, {green}, {blue}")
PY
}
# Single player, Multiplayer, Options, Credits, Quit; then Continue above them.
items "$folder/menu.png" 5 || exit 1
items "$folder/continue.png" 6 || exit 1
grep -q " 1280x1024 class='morvane'" "$folder/game/windows" || {
  echo "the full-screen window does not cover the 1280 x 1024 screen: $(cat "$folder/game/windows")" >&2
  exit 1
}
echo "full screen without a window manager: the window covers the screen and the main menu's captions lie whole on it"
