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
# A hundred files per call: clang-format's own start (loading the LLVM libraries) costs more than checking a file,
# and one call per file made the check take minutes on a busy two-core machine. Only a batch that fails is checked
# again file by file, to name its files; each name is one echo, so parallel output never interleaves within a name.
off=$(printf '%s\0' "${files[@]}" |
      xargs -0 -n 100 -P "$(nproc)" sh -c 'clang-format --dry-run --Werror "$@" >/dev/null 2>&1 ||
        for f; do clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || echo "$f"; done' _ |
      sort)
if [[ -n "$off" ]]; then
    echo "Off the project's format (scripts/check-format.sh --fix formats them):" >&2
    echo "$off" >&2
    exit 1
fi
