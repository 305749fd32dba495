#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and fuzzes one of them: scripts/fuzz.sh TARGET [seconds].
# Seeds come from the target's seed folder next to its source (or from the sample folder, which is written
# first); new findings go to build/fuzz/corpus/TARGET, crashing inputs to build/fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?usage: scripts/fuzz.sh TARGET [seconds]}
seconds=${2:-60}
# Absolute paths: a target may change its current folder (the disk source works in it).
build=$PWD/build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVANE_FUZZ=ON \
  -DMORVANE_TESTS=OFF >/dev/null
cmake --build "$build" --target "$target"
exe=$(find "$build" -type f -name "$target" -perm -u+x | head -n 1)
seeds=$(sed -n "s/^# seeds: //p" "$build/fuzz-seeds/$target" 2>/dev/null || true)
if [[ "$seeds" == "$build/sample"* ]] && [ ! -d "$build/sample" ]; then
  cmake --build "$build" --target morvane-sample
  "$build/tools/morvane-sample" "$build/sample"
fi
mkdir -p "$build/corpus/$target" "$build/artifacts"
"$exe" -max_total_time="$seconds" -artifact_prefix="$build/artifacts/$target-" "$build/corpus/$target" $seeds
