#!/usr/bin/env bash
# Runs the real game binary without a display (SDL's offscreen video driver) in a copy of the sample folder: the
# test start, then the sample race loaded from the console ("LOADSCRIPT Race"). After the three-second lead-in the
# player's car is taken through the race's gates with the developer key I (which puts the local car at its next
# gate) until its two laps are done; a screenshot of the results (their top band over the city and the prize
# turning in the middle), then "EXIT" on the console. The race's records must be in the profile the run saved,
# and the run must end in order.
# Usage: RaceEndToEndTest.sh MORVANE SAMPLE_DIR
set -euo pipefail
morvane=$1
sample=$2
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cp -r "$sample"/. "$folder"

idle='{}{}{}{}{}'
wait=""
for _ in $(seq 4); do wait="$wait$idle"; done
loading=""
for _ in $(seq 40); do loading="$loading$idle"; done
# Five gates a lap, two laps; each press waits for the gate to see the car and arm the next one.
gates=""
for _ in $(seq 10); do gates="${gates}i$wait"; done
keys="$loading\`LOADSCRIPT Race"$'\n'"\`$loading$gates$wait{PrintScreen}$idle\`EXIT"$'\n'
status=0
(cd "$folder" && XDG_DATA_HOME="$folder/player" LP_NUM_THREADS=0 MESA_SHADER_CACHE_DISABLE=true \
  SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy MORVANE_TEST_KEYS=$keys timeout 400 "$morvane" -F -M -W3 -TEST) ||
  status=$?
log="$folder/Console.RTF"
if [ "$status" -ne 0 ] || ! grep -q "Shutting down\.\.\." "$log"; then
  echo "morvane exited with status $status or without its shutdown line:" >&2
  cat "$log" >&2 || true
  exit 1
fi
# The race's player took the race's car, after the sample mission's.
if [ "$(sed -n '/LOADSCRIPT Race/,$p' "$log" | grep -c "qxCreateHumanDriver: the local player [0-9]* takes car [1-9]")" -lt 1 ]; then
  echo "the console did not load the sample race:" >&2
  cat "$log" >&2
  exit 1
fi
if grep -q "not found" "$log"; then
  echo "the race missed files of the sample folder:" >&2
  grep "not found" "$log" >&2
  exit 1
fi
# The race's records: a high-score table named for the script, in the profile the run saved.
profile="$folder/player/morvane/Misc/Config.ZKS"
if ! grep -aq "RACE" "$profile"; then
  echo "the race's records are not in the profile $profile" >&2
  cat "$log" >&2
  exit 1
fi
# The results: the standing and the line under it in white across the band below the top picture (y 100 to 145).
shot="$folder/Shot0001.TGA"
if [ "$(head -c 18 "$shot" 2>/dev/null | od -An -tx1 | tr -d ' \n')" != "000002000000000000000000200358022000" ]; then
  echo "no 800 x 600 screenshot $shot" >&2
  exit 1
fi
white=$(od -An -v -tu1 -w4 -j$((18 + (599 - 145) * 800 * 4)) -N$((46 * 800 * 4)) "$shot" |
  awk '{ if ($1 >= 200 && $2 >= 200 && $3 >= 200) n++ } END { print n + 0 }')
if [ "$white" -lt 200 ]; then
  echo "the screenshot $shot shows no results texts at the top ($white white pixels)" >&2
  exit 1
fi
echo "the sample race loaded from the console, its player's car went through the gates for two laps, the results showed and the records went into the profile"
