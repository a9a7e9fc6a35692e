#!/usr/bin/env bash
# F12 in the real window saves the picture shown, pixel for pixel, to a new file each time in the
# working folder; a file already there keeps its content.
source "$(dirname "$0")/lib.sh"
start_xvfb
mkdir "$WORK/run"
echo "the user's own" >"$WORK/run/zorvel-0001.png"
# From a folder of its own: the images are found beside the program.
start_zorvel_in "$WORK/run"
wait_for 10 is_title || fail "no title screen"

hold_key F12 0.2
wait_for 5 test -s "$WORK/run/zorvel-0002.png" || fail "F12 saved no zorvel-0002.png"
shot window
saved="$(convert "$WORK/run/zorvel-0002.png" -format '%#' info:)"
shown="$(convert "$WORK/window.png" -crop 640x480+0+0 +repage -format '%#' info:)"
[ "$saved" = "$shown" ] || fail "the saved picture is not the one shown"
[ "$(cat "$WORK/run/zorvel-0001.png")" = "the user's own" ] || fail "zorvel-0001.png was overwritten"

hold_key F12 0.2
wait_for 5 test -s "$WORK/run/zorvel-0003.png" || fail "a second F12 saved no zorvel-0003.png"
grep -q "saved the screen as zorvel-0002.png" "$WORK/zorvel.out" || fail "the program did not say what it saved"

"$CLOSE_WINDOW" "$MAIN" || fail "could not ask the main window to close"
wait_exit 10
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE"
echo "PASS"
