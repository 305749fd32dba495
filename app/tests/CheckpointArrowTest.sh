#!/usr/bin/env bash
# The driver HUD's checkpoint arrow in the real game binary, without a display (SDL's offscreen video driver), in a
# copy of the sample folder, started with the developer commands: the prologue is loaded from the main menu's console
# ("LOADSCRIPT Prologue": the player's car and one gate up the street). The car is turned round on the spot (short
# pushes forward with the left arrow and back with the right) while the console's "CAMLOC" tells the chase camera's place and turn,
# until the gate lies well to the right of the view; the car stops and, once the camera still finds it there, a
# screenshot is taken; then on round until the gate lies well to the left, and another. In each the yellow arrow at
# the top left of the view must point that way: its head, the widest part of it, lies on that side of its middle.
# Usage: CheckpointArrowTest.sh MORVANE SAMPLE_DIR
set -euo pipefail
morvane=$1
sample=$2
shots_kept=arrow
source "$(dirname "$0")/OneGame.sh"
start_game -F -M -W3 -TEST

# The prologue's gate.
gate_x=-500
gate_z=-100

# side: asks the camera where it is and how it is turned, and prints how far the gate lies to the right of the view
# and how far ahead (the sine and the cosine of its bearing: "1 0" straight to the right, "-1 0" to the left). The camera's turn undone maps world
# directions into the view, whose x runs to the right (the engine's left-handed view, which turns half a turn about
# the vertical after the camera's own turn).
side() {
  camera | awk -v gx=$gate_x -v gz=$gate_z '{ px = $1; pz = $3; x = $4; y = $5; z = $6; w = $7
      # The first and third columns of the rotation of (x, y, z, w): the camera side axis and its back axis in the
      # world.
      sx = 1 - 2 * (y * y + z * z); sz = 2 * (x * z + y * w)
      bx = 2 * (x * z - y * w); bz = 1 - 2 * (x * x + y * y)
      dx = gx - px; dz = gz - pz; d = sqrt(dx * dx + dz * dz)
      printf "%.2f %.2f\n", -(sx * dx + sz * dz) / d, -(bx * dx + bz * dz) / d
    }'
}
# arrow_points FILE: "left" or "right", the way the yellow arrow's head points in the screenshot (the widest column of
# its yellow lies on the head's side of its middle), or "none" when there is too little of it to tell.
arrow_points() {
  local top=120 bottom=280 right=300
  od -An -v -tu1 -w4 -j$((18 + (600 - bottom) * 800 * 4)) -N$(((bottom - top) * 800 * 4)) "$1" |
    awk -v r="$right" '{ x = (NR - 1) % 800; b = $1; g = $2; red = $3 }
      x < r && red > 150 && g > 100 && b < 80 && red - b > 100 { n[x]++; total++ }
      END {
        if (total < 300) { print "none"; exit }
        first = -1
        for (x = 0; x < r; x++) if (n[x] > 0) { if (first < 0) first = x; last = x; if (n[x] > n[widest]) widest = x }
        if (last - first < 40) { print "none"; exit }
        print (widest < (first + last) / 2) ? "left" : "right"
      }'
}

wait_for "Sample.qxScript started with" 300
wait_for "qxEngine: Using Game" 120
type_keys "{Escape}"
wait_for "qxEngine: Using Main" 120
pause 2
type_keys "\`LOADSCRIPT Prologue"$'\n'"\`"
wait_for "Scripts\\\\\\\\PROLOGUE\.qxScript started with" 300
wait_for "qxEngine: Using Game" 120 2
pause 3
lean=$(side)
read -r s a <<<"$lean"
awk -v s="$s" -v a="$a" 'BEGIN { exit !(s < 0.3 && s > -0.3 && a > 0.9) }' ||
  fail "the prologue's gate does not lie ahead at the start ($lean)"
# toward SIDE LIMIT "SINE COSINE": whether the gate lies that way by more than the limit, and not behind the view (an
# arrow pointing back at the eye is seen end on). The arrow floats far to the left of the view, so that one pointing
# well ahead of the side shows on the screen as pointing at the view's middle: the gate is taken near abeam.
toward() {
  local s a
  read -r s a <<<"$3"
  awk -v s="$s" -v a="$a" -v w="$1" -v l="$2" 'BEGIN { exit !(a > -0.3 && ((w == "right" && s > l) || (w == "left" && s < -l))) }'
}

# Round on the spot until the gate lies to the one side, then to the other. The camera follows the car a moment
# late: a side is taken once the car has stopped and the camera, asked again, still sees the gate there.
for want in right left; do
  # Each turn waits for the console's answer: the sanitizer build on a loaded machine takes its time.
  deadline=$((SECONDS + 400))
  while :; do
    [ $SECONDS -lt $deadline ] || fail "the car did not come round to put the gate to the $want within 400 s"
    [ "$(current)" = Game ] || fail "the prologue ended while the car turned"
    # Forward with the wheels to one side and back with them to the other turns the car the same way round on
    # the spot, clear of the houses beside the street.
    type_keys "{+Left}{+Up}"
    pause 0.5
    type_keys "{-Up}{-Left}{+Right}{+Down}"
    pause 0.5
    type_keys "{-Down}{-Right}"
    lean=$(side)
    if toward $want 0.9 "$lean"; then
      pause 2
      lean=$(side)
      if toward $want 0.85 "$lean"; then
        # The console fades out over a second after "CAMLOC".
        pause 1.5
        shot
        after=$(side)
        toward $want 0.85 "$after" ||
          fail "the camera moved on while the screenshot $last was taken (the gate's side went from $lean to $after)"
        seen=$(arrow_points "$last")
        [ "$seen" = "$want" ] ||
          fail "the gate lies to the $want of the view ($lean) but the arrow in $last points: $seen; the screenshot:
$(picture "$last")"
        echo "the gate to the $want of the view ($lean): the arrow in $last points $seen"
        break
      fi
    fi
  done
done
exit_game
echo "with the prologue's gate to the right of the view and then to its left, the HUD's arrow pointed that way"
