#!/usr/bin/env bash
# Installs the dependencies, checks the format, builds the sanitizer build and runs every test. Exits non-zero on any
# failure. With --all it also builds what no test runs: the benchmarks (timed on demand, in a release build) and the
# check that compiles each public engine header alone, so that a change to what they use cannot leave them broken
# unnoticed.
set -euo pipefail
cd "$(dirname "$0")"
all=OFF
case "${1:-}" in
  --all) all=ON ;;
  "") ;;
  *)
    echo "usage: $0 [--all]" >&2
    exit 2
    ;;
esac
scripts/install-deps.sh
scripts/check-format.sh
build=build/asan
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMORVANE_SANITIZE=ON -DMORVANE_TESTS=ON \
  -DMORVANE_BENCH=$all >/dev/null
cmake --build "$build"
if [ $all = ON ]; then
  cmake --build "$build" --target morvane_header_check
fi
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 300
