#!/usr/bin/env bash
# SIGTERM, SIGINT and SIGHUP end the program within a second even while a dialog or a message box
# is open, as a session's logout or `timeout` expects; the record and the results are left whole,
# every line of them complete.
source "$(dirname "$0")/lib.sh"
start_xvfb

: >"$WORK/empty.zvl"

# files_whole FILE...: each file is empty or ends with a newline, and every line is JSON.
files_whole() {
  python3 - "$@" <<'PY' || fail "a file is not whole"
import json, sys
for name in sys.argv[1:]:
    text = open(name, encoding="utf-8").read()
    assert text == "" or text.endswith("\n"), name + ": the last line is cut off"
    for number, line in enumerate(text.splitlines(), 1):
        try:
            json.loads(line)
        except ValueError:
            sys.exit(f"{name}:{number}: not a whole line: {line!r}")
PY
}

# play_until_results: a first game is stopped by "Start, Reset" (its results line), a second one
# started and left running.
play_until_results() {
  click_panel 60 15 # "Start, Reset"
  wait_for 10 grep -q '"piece"' "$WORK/record.jsonl" || fail "the first game placed no piece"
  click_panel 60 15
  wait_for 10 test -s "$WORK/results.jsonl" || fail "no results line for the stopped game"
  wait_for 10 is_title || fail "no title screen after the game"
  click_panel 60 15
  wait_for 10 grep -q '"game":2,"piece"' "$WORK/record.jsonl" || fail "the second game placed no piece"
}

# ends_by SIGNAL: the signal ends the program within a second, and the wait status says so.
ends_by() {
  local number
  number="$(kill -l "$1")"
  kill -s "$1" "$ZORVEL_PID"
  wait_exit 1
  [ "$EXIT_CODE" -eq $((128 + number)) ] || fail "SIG$1: exit code $EXIT_CODE, not $((128 + number))"
  files_whole "$WORK/record.jsonl" "$WORK/results.jsonl"
  grep -q '"piece"' "$WORK/record.jsonl" || fail "SIG$1: no piece line in the record"
}

run() {
  rm -f "$WORK/record.jsonl" "$WORK/results.jsonl"
  start_zorvel --speed 1 --record "$WORK/record.jsonl" --results "$WORK/results.jsonl"
  wait_for 10 is_title || fail "no title screen"
  play_until_results
}

run
click_panel 80 255 # "Save Editmap"
wait_for 10 find_dialog "Save As" || fail "the save dialog did not open"
ends_by TERM

run
click_panel 80 175 # "Load Editmap"
wait_for 10 find_dialog "Open File" || fail "the open dialog did not open"
ends_by INT

# A message box: the empty map is refused in one.
run
click_panel 80 175
answer_dialog --location "Open File" "$WORK/empty.zvl"
wait_for 10 find_dialog "Error" || fail "no message box for the empty map"
ends_by HUP
echo "PASS"
