#!/usr/bin/env bash
# Runs the test suite on a busy machine: while it runs, GAMES games of the sample play beside it, each one the
# README's headless run (the intro ended, the main menu shot, EXIT typed on the console) over and over, each in a
# copy of the sample folder and a profile folder of its own. The suite runs RUNS times. Everything runs in one
# private network namespace, so neither the suite's nor the games' sockets meet another program's on loopback.
# Each run's CTest log and a line of its result (failed tests, games played, load) go into OUT; the script fails
# when any run had a failure.
# Usage: scripts/loaded-check.sh [-b BUILD] [-g GAMES] [-r RUNS] [-j JOBS] [-m MORVANE] [-o OUT] [-- CTEST_ARGS...]
#   -b BUILD    the build tree whose tests run (build/asan)
#   -g GAMES    games at once beside the suite (8)
#   -r RUNS     runs of the suite (5)
#   -j JOBS     tests at once (the number of cores)
#   -m MORVANE  the game the load plays (build/release/app/morvane when it is built, else BUILD's own)
#   -o OUT      where logs and results go (build/loaded-check)
#   CTEST_ARGS  more for ctest: -R 'morvane\.|Lobby' picks tests, --repeat until-fail:3 repeats each
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=build/asan
games=8
runs=5
jobs=$(nproc)
morvane=""
out=build/loaded-check
while getopts "b:g:r:j:m:o:" option; do
  case $option in
  b) build=$OPTARG ;;
  g) games=$OPTARG ;;
  r) runs=$OPTARG ;;
  j) jobs=$OPTARG ;;
  m) morvane=$OPTARG ;;
  o) out=$OPTARG ;;
  *) sed -n '2,/^set /p' "$0" | sed -e '$d' -e 's/^# \{0,1\}//' >&2 && exit 2 ;;
  esac
done
shift $((OPTIND - 1))
cd "$root"
build=$(cd "$build" && pwd)
if [ -z "$morvane" ]; then
  morvane="$build/app/morvane"
  if [ -x build/release/app/morvane ]; then morvane="$root/build/release/app/morvane"; fi
fi
morvane=$(cd "$(dirname "$morvane")" && pwd)/$(basename "$morvane")
mkdir -p "$out"
out=$(cd "$out" && pwd)

# Once more inside a network namespace of its own, with loopback up.
if [ "${MORVANE_LOADED_CHECK_NAMESPACE:-}" != "$$" ]; then
  if [ "$(id -u)" -eq 0 ]; then isolate=(unshare -n); else isolate=(unshare -r -n); fi
  exec "${isolate[@]}" env MORVANE_LOADED_CHECK_NAMESPACE="$$" bash "$0" -b "$build" -g "$games" -r "$runs" -j "$jobs" \
    -m "$morvane" -o "$out" -- "$@"
fi
ip link set lo up

# The sample folder the games copy, written by the game's own build (its builder writes what that game reads).
sample="$out/sample"
builder="$(dirname "$morvane")/../tools/morvane-sample"
if [ ! -f "$sample.built" ] || [ "$builder" -nt "$sample.built" ]; then
  rm -rf "$sample"
  "$builder" "$sample" >/dev/null
  touch "$sample.built"
fi

# The README's headless run: Enter ends the intro movie, twenty frames, a screenshot, EXIT on the console.
keys=$'\n{}{}{}{}{}{}{}{}{}{}{}{}{}{}{}{}{}{}{}{}{PrintScreen}`EXIT\n'
# play N: game after game in folder N until the stop file appears; counts them in N.count ("played failed").
play() {
  local folder="$out/game$1" played=0 failed=0
  while [ ! -e "$out/stop" ]; do
    rm -rf "$folder"
    mkdir -p "$folder"
    cp -r "$sample"/. "$folder"
    # A sanitizer build's game is load here, not a test: its leak check at exit is left to the suite.
    if (cd "$folder" && XDG_DATA_HOME="$folder/player" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
      ASAN_OPTIONS=detect_leaks=0 MORVANE_TEST_KEYS=$keys exec timeout 300 "$morvane") >"$folder.log" 2>&1; then
      played=$((played + 1))
    else
      failed=$((failed + 1))
      mv "$folder.log" "$folder.failed.log"
    fi
  done
  rm -rf "$folder"
  echo "$played $failed" >"$out/game$1.count"
}
# The load average every ten seconds, for the results.
sample_load() {
  while [ ! -e "$out/stop" ]; do
    cut -d' ' -f1 /proc/loadavg >>"$out/load"
    sleep 10
  done
}

loops=()
stop_games() {
  touch "$out/stop"
  if [ ${#loops[@]} -gt 0 ]; then wait "${loops[@]}" || true; fi
  loops=()
}
trap stop_games EXIT

results="$out/results.txt"
: >"$results"
failures=0
for run in $(seq "$runs"); do
  rm -f "$out/stop" "$out/load" "$out"/game*.count "$out"/game*.log
  for n in $(seq "$games"); do
    play "$n" &
    loops+=($!)
  done
  sample_load &
  loops+=($!)
  log="$out/run$run.log"
  started=$SECONDS
  status=0
  ctest --test-dir "$build" -j "$jobs" --timeout 300 --output-on-failure "$@" >"$log" 2>&1 || status=$?
  took=$((SECONDS - started))
  stop_games
  played=0
  failed_games=0
  for count in "$out"/game*.count; do
    read -r p f <"$count"
    played=$((played + p))
    failed_games=$((failed_games + f))
  done
  load=$(awk '{ s += $1; if ($1 > m) m = $1 } END { if (NR) printf "mean %.1f, highest %.1f", s / NR, m }' "$out/load")
  summary=$(grep -E "tests passed|No tests were found" "$log" | tail -n 1)
  failed_tests=$(sed -n '/The following tests FAILED:/,$p' "$log" | grep -E '^[[:space:]]+[0-9]+ - ' |
    sed -e 's/^[[:space:]]*[0-9]* - //' | paste -sd ';' - || true)
  if [ "$status" -ne 0 ]; then failures=$((failures + 1)); fi
  line="run $run: ${summary:-ctest exited with status $status} in ${took} s; games beside it: $played played"
  line="$line ($failed_games ended badly: game*.failed.log), load $load"
  if [ -n "$failed_tests" ]; then line="$line; failed: $failed_tests"; fi
  echo "$line" | tee -a "$results"
done
echo "$failures of $runs runs had failures; logs in $out" | tee -a "$results"
[ "$failures" -eq 0 ]
