#!/usr/bin/env bash
# Installs the dependencies, checks the format, builds the sanitizer build and runs every test. Exits non-zero on any failure.
# The benchmarks are built too (not run: they are timed on demand), so that a change to what they call cannot leave
# them unbuildable unnoticed.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/check-format.sh
build=build/asan
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMORVANE_SANITIZE=ON -DMORVANE_TESTS=ON -DMORVANE_BENCH=ON >/dev/null
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 300
