#!/usr/bin/env bash
# Writes the sample game folder that ./run.sh plays in and prints its path. The folder stands beside the build
# trees, never inside one (a build tree's folders hold libraries and objects that a rewrite must not take along).
# It is written again only when the builder is newer than it; it is written aside and swapped in whole, so a
# builder that no longer writes a file leaves no stale copy behind.
# Usage: sample-folder.sh ROOT BUILDER
set -euo pipefail
root=$1
builder=$2
folder="$root/build/sample-game"
stamp="$folder.built"
if [ ! -d "$folder" ] || [ ! -f "$stamp" ] || [ "$builder" -nt "$stamp" ]; then
  mkdir -p "$root/build"
  rm -rf "$folder.new"
  "$builder" "$folder.new" >&2
  rm -rf "$folder"
  mv "$folder.new" "$folder"
  touch "$stamp"
fi
echo "$folder"
