#!/usr/bin/env bash
# Closing the main window like a user ends the program with exit code 0.
source "$(dirname "$0")/lib.sh"
start_xvfb
start_zorvel
wait_for 10 is_title || fail "no title screen"
"$CLOSE_WINDOW" "$MAIN" || fail "could not send WM_DELETE_WINDOW"
wait_exit 10
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE after closing the main window"
echo "PASS"
