#!/usr/bin/env bash
# Plays the game: installs the dependencies, builds the release build, and starts the game in a game folder.
#   ./run.sh                 builds the sample game folder (build/release/game) and plays in it
#   ./run.sh DIR [SWITCHES]  plays in DIR; switches go to the game ("-F" windowed, "-M" no movies, "-W3" ...)
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/install-deps.sh"

build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVANE_TESTS=OFF >/dev/null
cmake --build "$build" --target morvane morvane-sample

if [ $# -ge 1 ]; then
  folder=$(cd "$1" && pwd)
  shift
else
  folder="$build/game"
  "$build/tools/morvane-sample" "$folder"
fi
cd "$folder"
exec "$build/app/morvane" "$@"
