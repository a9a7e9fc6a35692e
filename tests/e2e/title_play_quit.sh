#!/usr/bin/env bash
# Title screen, the help on F1 and off again, a game started with Z, back to the title with
# "Start, Reset", Down then Z quits.
source "$(dirname "$0")/lib.sh"
start_xvfb
start_zorvel

wait_for 10 is_title || fail "no title screen"
shot title
[ "$(region_max title 10 420 100 50)" -gt 40 ] || fail "no background frame left of the cell area"
[ "$(region_max title 100 360 0 80)" -gt 150 ] || fail "no texts in the left column"
[ "$(region_max title 200 400 110 60)" -lt 100 ] || fail "the cell area of the title is not empty"
empty_cells="$(region_sig title 200 400 110 60)"

# The help's fill (16, 24, 48) where the title is black: a strip of the help's right margin, which
# its layout keeps free of text however long the key list grows.
help_shown() { shot help_probe && [ "$(region_max help_probe 8 200 630 250)" -eq 48 ]; }
hold_key F1 0.2
wait_for 5 help_shown || fail "F1 did not show the help"
hold_key F1 0.2
wait_for 5 is_title || fail "F1 again did not take the help away"
shot title_again
[ "$(region_sig title_again 640 480 0 0)" = "$(region_sig title 640 480 0 0)" ] || fail "the title changed"

hold_key z 0.3
wait_for 5 previews_shown || fail "the previews did not fill after Z"
wait_for 10 eval '[ "$(shot game2 && region_sig game2 200 400 110 60)" != "$empty_cells" ]' ||
  fail "no piece appeared in the cell area"
sig1="$(region_sig game2 200 400 110 60)"
wait_for 10 eval '[ "$(shot game3 && region_sig game3 200 400 110 60)" != "$sig1" ]' ||
  fail "the pieces do not move on"

click_panel 60 15 # "Start, Reset"
wait_for 5 is_title || fail "Start, Reset did not return to the title"

hold_key Down 0.2
hold_key z 0.2
wait_exit 10
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE after the quit entry"
echo "PASS"
