#!/usr/bin/env bash
# The binary's wiring of exit codes (the full table of bad input is in sim_test.cpp): runs
# zorvel-sim with bad arguments: each must exit 2 with one line on stderr, nothing on
# stdout, and no trace file.
set -u
sim="$1"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
trace="$dir/trace.jsonl"
status=0
check() {
  "$sim" "$@" >"$dir/out" 2>"$dir/err"
  local rc=$?
  local lines
  lines=$(wc -l <"$dir/err")
  if [[ $rc -ne 2 || -s "$dir/out" || $lines -ne 1 || -e "$trace" ]]; then
    echo "FAIL: zorvel-sim $* -> exit $rc, stderr lines $lines"; cat "$dir/err"; status=1
  fi
  rm -f "$trace"
}
check
check play --trace "$trace" --garbage 12
check play --trace "$trace" --weights "$dir/none.json"
exit $status
