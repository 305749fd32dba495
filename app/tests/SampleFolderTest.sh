#!/usr/bin/env bash
# The sample game folder that ./run.sh plays in stands outside the build trees: writing it again must leave the
# release build's libraries and objects alone (the game library's folder of a build tree is named "game" too).
# In a scratch copy of the layout: a release build tree with the game library in it, the sample folder written,
# written again once the builder is newer, and left alone while it is not.
# Usage: SampleFolderTest.sh SOURCE_ROOT MORVANE_SAMPLE
set -euo pipefail
source_root=$1
sample_builder=$2
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

mkdir -p "$root/build/release/game/CMakeFiles/morvane_game.dir" "$root/build/release/tools"
echo library >"$root/build/release/game/libmorvane_game.a"
echo object >"$root/build/release/game/CMakeFiles/morvane_game.dir/qxGame.cpp.o"
# run.sh's builder, behind a script whose time stamp the test moves.
builder="$root/build/release/tools/morvane-sample"
printf '#!/bin/sh\nexec "%s" "$@"\n' "$sample_builder" >"$builder"
chmod +x "$builder"

write() {
  "$source_root/scripts/sample-folder.sh" "$root" "$builder"
}
intact() {
  if [ "$(cat "$root/build/release/game/libmorvane_game.a" 2>/dev/null)" != library ] ||
    [ ! -f "$root/build/release/game/CMakeFiles/morvane_game.dir/qxGame.cpp.o" ]; then
    echo "writing the sample folder $1 took the build's game library along" >&2
    exit 1
  fi
}

folder=$(write)
case "$folder/" in
  "$root/build/release/"*)
    echo "the sample folder $folder lies inside the release build tree" >&2
    exit 1
    ;;
esac
if [ ! -f "$folder/Data.QXP" ] || [ ! -f "$folder/Scripts/Sample.qxScript" ]; then
  echo "the sample folder $folder was not written" >&2
  exit 1
fi
intact once
# Unchanged builder: the folder stays as it is.
touch "$folder/kept"
[ "$(write)" = "$folder" ]
if [ ! -f "$folder/kept" ]; then
  echo "the sample folder was written again although the builder did not change" >&2
  exit 1
fi
# A newer builder: the folder is written afresh and whole.
sleep 1
touch "$builder"
[ "$(write)" = "$folder" ]
if [ -f "$folder/kept" ] || [ ! -f "$folder/Data.QXP" ]; then
  echo "a newer builder did not write the sample folder afresh" >&2
  exit 1
fi
intact twice
# ./run.sh plays in the folder this script writes.
if ! grep -q 'scripts/sample-folder.sh" "$root" "$build/tools/morvane-sample"' "$source_root/run.sh"; then
  echo "run.sh does not take its sample folder from scripts/sample-folder.sh" >&2
  exit 1
fi
echo "the sample folder was written twice beside the release build, whose game library stayed whole"
