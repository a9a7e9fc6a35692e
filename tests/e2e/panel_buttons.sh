#!/usr/bin/env bash
# The panel's window, icon and buttons; "speedUp" on the title changes the speed shown; closing the panel
# ends the program with exit code 0.
source "$(dirname "$0")/lib.sh"
start_xvfb
start_zorvel
wait_for 10 is_title || fail "no title screen"

geometry="$(xwininfo -id "$PANEL")"
width="$(awk '/Width:/ {print $2}' <<<"$geometry")"
height="$(awk '/Height:/ {print $2}' <<<"$geometry")"
[ "$width" -ge 230 ] && [ "$width" -le 250 ] && [ "$height" -ge 300 ] && [ "$height" -le 330 ] ||
  fail "panel is ${width}x${height}, not about 240x320"
# The panel carries the program's icon, as the main window does.
timeout 5 xprop -id "$PANEL" _NET_WM_ICON | grep -qF 'Icon (64 x 64)' || fail "the panel has no 64x64 icon"

# Every button's place differs from the panel's white background.
timeout 10 import -window "$PANEL" "$WORK/panel.png"
for place in "60 15" "40 55" "140 55" "45 95" "140 95" "80 135" "80 175" "40 215" "80 255"; do
  read -r x y <<<"$place"
  sig="$(convert "$WORK/panel.png" -crop "20x10+$((x - 10))+$((y - 5))" +repage -format '%[fx:minima]' info:)"
  [ "$sig" != "1" ] || fail "no button at $x,$y"
done

shot before
speed_before="$(region_sig before 40 20 60 365)"
click_panel 40 55 # "speedUp"
wait_for 5 eval '[ "$(shot after && region_sig after 40 20 60 365)" != "$speed_before" ]' ||
  fail "the speed shown did not change after speedUp"

"$CLOSE_WINDOW" "$PANEL" || fail "could not send WM_DELETE_WINDOW to the panel"
wait_exit 10
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE after closing the panel"
echo "PASS"
