#!/usr/bin/env bash
# A game recorded in the window, replayed in the window and recorded again: the same pieces. Bad
# records and game numbers are refused before any window opens.
source "$(dirname "$0")/lib.sh"

# pieces FILE: the record's piece lines.
pieces() { grep '"piece"' "$1" || true; }

start_xvfb
start_zorvel --seed 5 --speed 1 --garbage 20 --record "$WORK/game.jsonl"
wait_for 10 is_title || fail "no title screen"
hold_key z 0.3
wait_for 30 eval '[ "$(pieces "$WORK/game.jsonl" | wc -l)" -ge 80 ]' || fail "fewer than 80 pieces recorded"
click_panel 60 15 # "Start, Reset": the game stops and its end line is written
wait_for 5 is_title || fail "Start, Reset did not return to the title"
"$CLOSE_WINDOW" "$MAIN" || fail "could not close the main window"
wait_exit 10
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE after recording"
grep -q '"end":"stopped"' "$WORK/game.jsonl" || fail "no end line in the record"

# The replay starts at once, says where the record ends that its pieces agreed, and then returns
# to the title.
start_zorvel --speed 1 --replay "$WORK/game.jsonl" --record "$WORK/again.jsonl" --results "$WORK/results.jsonl"
wait_for 60 test -s "$WORK/results.jsonl" || fail "the replay did not come to its end"
agreed="zorvel: game 1: $(pieces "$WORK/game.jsonl" | wc -l) pieces agreed"
wait_for 10 grep -qx "$agreed" "$WORK/zorvel.err" || fail "no \"$agreed\" on stderr"
answer_dialog "zorvel"
wait_for 5 is_title || fail "no title screen after the replay"
"$CLOSE_WINDOW" "$MAIN" || fail "could not close the main window"
wait_exit 10
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE after the replay"
grep -q "replay stops" "$WORK/zorvel.err" && fail "the replay disagreed with its record"
cmp <(pieces "$WORK/game.jsonl") <(pieces "$WORK/again.jsonl") || fail "the replay placed other pieces"
end="$(grep '"end"' "$WORK/game.jsonl" | sed 's/}$//')"
grep -qF "$end" "$WORK/results.jsonl" || fail "the replay's result differs: $(cat "$WORK/results.jsonl") vs $end"

# Bad usage: one line on stderr, exit code 2, no window.
printf 'not a record\n' >"$WORK/text.jsonl"
for args in "--replay $WORK/text.jsonl" "--replay $WORK/game.jsonl --game 7" "--game 2" \
  "--replay $WORK/missing.jsonl"; do
  code=0
  (cd "$ZORVEL_DIR" && ./zorvel $args) >"$WORK/bad.out" 2>"$WORK/bad.err" || code=$?
  [ "$code" -eq 2 ] || fail "exit code $code for $args"
  [ "$(wc -l <"$WORK/bad.err")" -eq 1 ] || fail "not one line for $args: $(cat "$WORK/bad.err")"
done
echo "PASS"
