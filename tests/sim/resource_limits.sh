#!/usr/bin/env bash
# The binary at the edges of its resources: a named pipe as map or board is refused at once, a
# trace that hits the file size limit leaves the old one and nothing beside it, and a thread
# that cannot start or a huge --games ends in one line rather than an abort.
set -u
sim="$1"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

mkfifo "$dir/pipe"
timeout 20 "$sim" play --map "$dir/pipe" >"$dir/out" 2>"$dir/err"
[ $? -eq 2 ] && grep -qx "zorvel-sim: cannot read $dir/pipe: a named pipe, not a regular file" "$dir/err" ||
  fail "pipe as map: $(cat "$dir/err")"
timeout 20 "$sim" eval --board "$dir/pipe" --piece T --next I >"$dir/out" 2>"$dir/err"
[ $? -eq 2 ] && grep -q "named pipe" "$dir/err" || fail "pipe as board: $(cat "$dir/err")"

printf 'old trace\n' >"$dir/trace.jsonl"
(
  ulimit -f 64 # blocks of 512 bytes
  "$sim" play --games 4 --max-pieces 300 --trace "$dir/trace.jsonl" >"$dir/out" 2>"$dir/err"
)
rc=$?
[ $rc -eq 1 ] && [ "$(wc -l <"$dir/err")" -eq 1 ] || fail "trace at the size limit: exit $rc, $(cat "$dir/err")"
[ "$(cat "$dir/trace.jsonl")" = "old trace" ] || fail "the old trace changed"
[ "$(ls -A "$dir" | sort | tr '\n' ' ')" = "err out pipe trace.jsonl " ] || fail "left behind: $(ls -A "$dir")"

# Address-space limits need a binary without a sanitizer's shadow memory.
if (ulimit -v 300000 && "$sim" --help >/dev/null 2>&1) 2>/dev/null; then
  (
    ulimit -v 300000
    "$sim" play --threads 200 --games 400 --max-pieces 5 >"$dir/out" 2>"$dir/err"
  )
  rc=$?
  [ $rc -eq 1 ] && grep -qx "zorvel-sim: cannot start a thread: .*" "$dir/err" ||
    fail "threads that cannot start: exit $rc, $(cat "$dir/err")"
  # Nothing is set aside per game before the games run: the run is still going when stopped.
  (
    ulimit -v 300000
    timeout 2 "$sim" play --games 2147483647 --max-pieces 1 --threads 1 >/dev/null 2>"$dir/err"
  )
  rc=$?
  [ $rc -eq 124 ] || fail "--games 2147483647: exit $rc, $(cat "$dir/err")"
else
  echo "address-space cases skipped: the binary does not start under an address-space limit"
fi
exit $status
