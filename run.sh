#!/usr/bin/env bash
# Plays the game: installs the dependencies, builds the release build, and starts the game in a game folder.
#   ./run.sh                   plays in the sample game folder (build/sample-game)
#   ./run.sh [SWITCHES]        the same, with the switches ("-F" windowed, "-M" no movies, "-W3" ...)
#   ./run.sh DIR [SWITCHES]    plays in DIR: the argument that is a directory is the game folder, wherever it
#                              stands; every other argument goes to the game
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/install-deps.sh"

build="$root/build/release"
# Configured once; afterwards Ninja reconfigures by itself when a CMake file changes.
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVANE_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target morvane morvane-sample

folder=""
switches=()
for argument in "$@"; do
  if [ -d "$argument" ]; then
    if [ -n "$folder" ]; then
      echo "run.sh: two game folders given: $folder and $argument" >&2
      exit 2
    fi
    folder=$(cd "$argument" && pwd)
  else
    switches+=("$argument")
  fi
done

if [ -z "$folder" ]; then
  folder=$("$root/scripts/sample-folder.sh" "$root" "$build/tools/morvane-sample")
fi
cd "$folder"
exec "$build/app/morvane" ${switches[@]+"${switches[@]}"}
