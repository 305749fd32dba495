#!/usr/bin/env bash
# RunTestSuite.sh PROGRAM SUITE: CTest's test of one GoogleTest suite, whose cases run in one process of the test
# program. A failing case names itself in GoogleTest's lines ("[  FAILED  ] Suite.Case") above its output. A case
# that ends the process (a sanitizer's report, a crash, an exit) is named here, and the suite's cases after it run in
# a fresh process, so that one crash hides none of the others' results, and one that fails the process only at its
# end (a leak) is named after a run of each case alone. Exits non-zero when any case failed.
set -uo pipefail
program=$1
suite=$2
log=$(mktemp)
trap 'rm -f "$log"' EXIT

status=0
done_cases=()
# The cases that failed, in every process: a process's closing summary names only its own.
failed=()
while :; do
  exclude=$(IFS=:; echo "${done_cases[*]}")
  "$program" "--gtest_filter=$suite.*${exclude:+-$exclude}" 2>&1 | tee "$log"
  result=${PIPESTATUS[0]}
  # GoogleTest's closing line says the run came to its end; the leak check may still fail it after that line.
  if grep -aq '^\[==========\] [0-9]* tests\? from .* ran\.' "$log"; then
    [ "$result" -eq 0 ] || status=$result
    # Failed after its cases all passed (the leak check at exit): each of them runs alone to name the one at fault.
    if [ "$result" -ne 0 ] && ! grep -aq '^\[  FAILED  \] ' "$log"; then
      mapfile -t started < <(sed -n -e 's/^\[ RUN      \] \([^ ]*\).*/\1/p' "$log")
      for case in "${started[@]}"; do
        if ! "$program" "--gtest_filter=$case" >/dev/null 2>&1; then
          failed+=("$case")
          echo "RunTestSuite: the case $case fails alone at its process's end (its output is above)" >&2
        fi
      done
    fi
    mapfile -t -O ${#failed[@]} failed < <(sed -n -e 's/^\[  FAILED  \] \([^ ]*\) (.*/\1/p' "$log")
    if [ ${#failed[@]} -gt 0 ]; then
      echo "RunTestSuite: the cases of $suite that failed: ${failed[*]}" >&2
    fi
    break
  fi
  mapfile -t -O ${#failed[@]} failed < <(sed -n -e 's/^\[  FAILED  \] \([^ ]*\) (.*/\1/p' "$log")
  mapfile -t started < <(sed -n -e 's/^\[ RUN      \] \([^ ]*\).*/\1/p' "$log")
  if [ ${#started[@]} -eq 0 ]; then
    echo "RunTestSuite: $program ended with status $result before it ran a case of $suite" >&2
    exit $((result == 0 ? 1 : result))
  fi
  last=${started[-1]}
  if grep -aqE "^\[ +(OK|FAILED|SKIPPED) +\] $last( |$)" "$log"; then
    echo "RunTestSuite: $program ended with status $result after the case $last of $suite; the cases not yet run" \
      "go on in a new process" >&2
  else
    echo "RunTestSuite: the case $last ended $program with status $result; the cases of $suite after it go on in a" \
      "new process" >&2
    failed+=("$last")
  fi
  status=$((result == 0 ? 1 : result))
  done_cases+=("${started[@]}")
done
exit "$status"
