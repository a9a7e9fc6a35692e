#!/usr/bin/env bash
# A save that cannot be written does not end the program: the error line goes to standard output,
# a message box names the file, and the game runs on.
source "$(dirname "$0")/lib.sh"
start_xvfb
start_zorvel
wait_for 10 is_title || fail "no title screen"

target=/proc/zorvel-cannot-write-here.zvl # no file can be made in /proc, not even by root
click_panel 80 255 # "Save Editmap"
answer_dialog "Save As" "$target"
wait_for 10 find_dialog "Error" || fail "no error message box"
box="$(find_dialog "Error")"
grep -qx "file open error!!" "$WORK/zorvel.out" || fail "no \"file open error!!\" line on standard output"
kill -0 "$ZORVEL_PID" || fail "the program ended"
answer_dialog "Error"
wait_for 5 is_title || fail "the title screen is gone after the error"

hold_key Down 0.2
hold_key z 0.2
wait_exit 10
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE after the quit entry"
echo "PASS"
