#!/usr/bin/env bash
# Fails, naming the files, when a tracked C++ source is off the project's format (.clang-format).
# With --fix, formats them in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [[ "${1:-}" == "--fix" ]]; then
    printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P "$(nproc)" clang-format -i
    exit 0
fi
# One file per call, so that parallel output never interleaves within a name.
off=$(printf '%s\0' "${files[@]}" |
      xargs -0 -P "$(nproc)" -I{} sh -c 'clang-format --dry-run --Werror "$1" >/dev/null 2>&1 || echo "$1"' _ {} |
      sort)
if [[ -n "$off" ]]; then
    echo "Off the project's format (scripts/check-format.sh --fix formats them):" >&2
    echo "$off" >&2
    exit 1
fi
