#!/usr/bin/env bash
# Runs the real game binary headless in two copies of the sample folder: one with a cut pack, a cut language
# file and a cut font file, one where Console.RTF cannot be written. Each damaged file must be named by its
# reader exactly once in Console.RTF (all are found before the console and the file exist), the unwritable
# file on standard error, and both runs must still start and shut down in order.
# Usage: DamagedFolderTest.sh MORVANE SAMPLE_DIR
set -euo pipefail
morvane=$1
sample=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# run CASE: plays the folder $work/CASE until the console's EXIT, keeping standard error in $work/CASE.err.
run() {
  local status=0
  (cd "$work/$1" && LP_NUM_THREADS=0 SDL_VIDEODRIVER=offscreen \
    SDL_AUDIODRIVER=dummy MORVANE_TEST_KEYS=$'`EXIT\n' timeout 120 "$morvane" -F -M) 2>"$work/$1.err" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "$1: morvane exited with status $status" >&2
    cat "$work/$1.err" >&2
    exit 1
  fi
}

# expect_once CASE TEXT...: Console.RTF of the case holds exactly one line with all the texts.
expect_once() {
  local folder=$work/$1
  shift
  local lines
  lines=$(cat "$folder/Console.RTF")
  for text in "$@"; do
    lines=$(grep -F -- "$text" <<<"$lines" || true)
  done
  local count
  count=$(grep -c . <<<"$lines" || true)
  if [ "$count" -ne 1 ]; then
    echo "$(basename "$folder"): expected one line naming $*, found $count in Console.RTF:" >&2
    cat "$folder/Console.RTF" >&2
    exit 1
  fi
}

# Keeps the first half of a file.
cut_file() {
  truncate -s $(($(stat -c %s "$1") / 2)) "$1"
}

# The pack, the language file and the font file are found in that order at start-up; one folder holds all three.
for case in damaged unwritable; do
  cp -r "$sample" "$work/$case"
done
cut_file "$work/damaged/Data.QXP"
cut_file "$work/damaged/Misc/English.QXL"
cut_file "$work/damaged/Fonts/HUD Font.TTF"
mkdir "$work/unwritable/Console.RTF"

for case in damaged unwritable; do
  run "$case"
done
expect_once damaged "qxPackSource" "Data.QXP" "damaged"
expect_once damaged "language file" "English.QXL" "damaged"
expect_once damaged "HUD Font.TTF" "damaged"
if ! grep -q "Console.RTF" "$work/unwritable.err"; then
  echo "unwritable: standard error does not name Console.RTF:" >&2
  cat "$work/unwritable.err" >&2
  exit 1
fi
echo "damaged files were named in Console.RTF, the unwritable log file on standard error"
