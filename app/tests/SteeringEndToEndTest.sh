#!/usr/bin/env bash
# The steering keys in the real game binary, without a display (SDL's offscreen video driver), in a copy of the
# sample folder, started with the developer commands: the prologue is loaded from the console ("LOADSCRIPT
# Prologue": the player's car alone on a street, nose north, its gate far up the street ahead). The right arrow is
# held with the up arrow in short pushes while the console's "CAMLOC" tells the chase camera's turn, until the
# camera has come round by 12 degrees: it must have come round to the right of where it looked (the engine's
# left-handed view, whose x runs to the right, turns half a turn about the vertical after the camera's own turn),
# and in a screenshot the gate, which the car has turned away from, must show to the left of the picture's middle.
# Then the prologue again, and the same with the left arrow.
# Usage: SteeringEndToEndTest.sh MORVANE SAMPLE_DIR
set -euo pipefail
morvane=$1
sample=$2
shots_kept=steering
source "$(dirname "$0")/OneGame.sh"
start_game -F -M -W3 -TEST

# view: asks the camera how it is turned and prints its view's forward and right directions on the ground ("fx fz
# rx rz"): the third and first columns of the rotation of (x, y, z, w), negated by the view's half turn.
view() {
  camera | awk '{ x = $4; y = $5; z = $6; w = $7
      printf "%.4f %.4f %.4f %.4f\n", -2 * (x * z - y * w), -(1 - 2 * (x * x + y * y)), -(1 - 2 * (y * y + z * z)),
        -2 * (x * z + y * w) }'
}
# turned "BEFORE" "AFTER": the degrees by which the view's forward turned from BEFORE to AFTER, positive towards
# BEFORE's right.
turned() {
  awk -v a="$1" -v b="$2" 'BEGIN { split(a, p, " "); split(b, q, " ")
    s = q[1] * p[3] + q[2] * p[4]; c = q[1] * p[1] + q[2] * p[2]
    printf "%.1f\n", atan2(s, c) * 45 / atan2(1, 1) }'
}
# gate_side FILE: where the prologue's gate (blue and white stripes, far up the street) shows in the band of the
# picture about the horizon: "left" or "right" of the middle by more than 60 pixels, "ahead" between, "unseen" when
# too little of its blue shows.
gate_side() {
  local top=150 bottom=330
  od -An -v -tu1 -w4 -j$((18 + (599 - bottom) * 800 * 4)) -N$(((bottom - top + 1) * 800 * 4)) "$1" |
    awk '{ x = (NR - 1) % 800; b = $1; g = $2; r = $3 }
      b >= 110 && b - r >= 50 && b - g >= 40 { n++; sx += x }
      END {
        if (n < 40) print "unseen"; else if (sx / n < 340) print "left"; else if (sx / n > 460) print "right"
        else print "ahead"
      }'
}

taken="qxCreateHumanDriver: the local player [0-9]* takes car [1-9]"
wait_for "Sample.qxScript started with" 300
wait_for "qxEngine: Using Game" 120
starts=1
for side in Right Left; do
  # The prologue, each time afresh: the car at its start, nose north.
  type_keys "\`LOADSCRIPT Prologue"$'\n'"\`"
  starts=$((starts + 1))
  wait_for "$taken" 300 $starts
  pause 3
  before=$(view)
  angle=0
  deadline=$((SECONDS + 200))
  while :; do
    [ $SECONDS -lt $deadline ] || fail "holding $side did not turn the camera by 12 degrees within 200 s (it turned $angle)"
    [ "$(current)" = Game ] || fail "the prologue ended while the car turned"
    type_keys "{+$side}{+Up}"
    pause 0.6
    type_keys "{-Up}{-$side}"
    angle=$(turned "$before" "$(view)")
    awk -v t="$angle" 'BEGIN { exit !(t > 12 || t < -12) }' && break
  done
  want=$([ "$side" = Right ] && echo 1 || echo -1)
  awk -v t="$angle" -v w="$want" 'BEGIN { exit !(t * w > 0) }' ||
    fail "holding $side turned the view by $angle degrees (positive is to the right)"
  # The console fades out over a second after "CAMLOC".
  pause 1.5
  shot
  away=$([ "$side" = Right ] && echo left || echo right)
  seen=$(gate_side "$last")
  [ "$seen" = "$away" ] ||
    fail "after holding $side the gate ahead should show to the $away in $last, but shows: $seen; the screenshot:
$(picture "$last")"
  echo "holding $side turned the view $angle degrees (positive to the right); the gate in $last shows to the $seen"
done
exit_game
echo "the right arrow turned the car to the right on the screen, the left arrow to the left"
