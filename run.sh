#!/usr/bin/env bash
# Plays the game: installs the dependencies, builds the release build, and starts the game in a game folder.
#   ./run.sh                   plays in the sample game folder (build/release/game)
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
  folder="$build/game"
  builder="$build/tools/morvane-sample"
  # The sample folder is written again only when the builder is newer than it; it is written aside and
  # swapped in whole, so a builder that no longer writes a file leaves no stale copy behind.
  stamp="$build/game.built"
  if [ ! -d "$folder" ] || [ ! -f "$stamp" ] || [ "$builder" -nt "$stamp" ]; then
    rm -rf "$folder.new"
    "$builder" "$folder.new"
    rm -rf "$folder"
    mv "$folder.new" "$folder"
    touch "$stamp"
  fi
fi
cd "$folder"
exec "$build/app/morvane" ${switches[@]+"${switches[@]}"}
