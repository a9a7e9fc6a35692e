#!/usr/bin/env bash
# The main window at --scale 2 and then resized to a size that is no whole multiple: the picture
# is scaled and centred, and a single quick click in the editor paints the cell drawn under it.
source "$(dirname "$0")/lib.sh"
start_xvfb 1920x1200x24 # room for the 2x window and the panel beside it
(cd "$ZORVEL_DIR" && exec ./zorvel --scale 2) >"$WORK/zorvel.out" 2>"$WORK/zorvel.err" &
ZORVEL_PID=$!
wait_for 20 find_main || fail "the main window did not appear"
wait_for 20 find_panel || fail "the control panel did not appear"
MAIN="$(find_main)"
PANEL="$(find_panel)"
size() { xwininfo -id "$MAIN" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'; }
[ "$(size)" = "1280x960" ] || fail "window is $(size), not 1280x960"

# cell_box SHOT SCALE LEFT TOP COLUMN ROW: the largest channel in the cell's inner part.
cell_box() {
  local s=$2 x y
  x=$(($3 + s * ($(cell_x "$5") + 3)))
  y=$(($4 + s * ($(cell_y "$6") + 3)))
  region_max "$1" $((14 * s)) $((14 * s)) "$x" "$y"
}
editor_shown() { shot editor && [ "$(region_max editor 180 40 0 0)" -gt 150 ]; }
click_main() { xdotool mousemove --window "$MAIN" "$1" "$2" click 1; }

click_panel 40 215 # "Edit"
wait_for 5 editor_shown || fail "no editor after Edit"
[ "$(cell_box editor 2 0 0 3 2)" -lt 80 ] || fail "cell (3, 2) is not empty to begin with"
click_main $((2 * ($(cell_x 3) + 10))) $((2 * ($(cell_y 2) + 10)))
painted2() { shot painted2 && [ "$(cell_box painted2 2 0 0 3 2)" -gt 80 ]; }
wait_for 3 painted2 || fail "a click at 2x did not paint cell (3, 2)"
[ "$(cell_box painted2 2 0 0 4 2)" -lt 80 ] || fail "cell (4, 2) was painted too"

xdotool windowsize "$MAIN" 1000 800
wait_for 5 eval '[ "$(size)" = "1000x800" ]' || fail "window did not resize: $(size)"
# 1000 x 800 holds the picture once: 1x, centred at (180, 160).
resized() { shot resized && [ "$(cell_box resized 1 180 160 3 2)" -gt 80 ] && [ "$(region_max resized 170 800 0 0)" -eq 0 ]; }
wait_for 5 resized || fail "the picture is not centred at 1x with black around it"
click_main $((180 + $(cell_x 6) + 10)) $((160 + $(cell_y 4) + 10))
painted1() { shot painted1 && [ "$(cell_box painted1 1 180 160 6 4)" -gt 80 ]; }
wait_for 3 painted1 || fail "a click in the resized window did not paint cell (6, 4)"
# The button pressed in the black beside the picture and held there for some frames, then dragged
# onto cell (8, 4): that cell's paint shows the program has read the frames before, and nothing
# else may have changed.
# sig_except_marker SHOT: the picture's hash with cell (8, 4) blacked out.
sig_except_marker() {
  convert "$WORK/$1.png" -crop 640x480+180+160 +repage -fill black \
    -draw "rectangle $(cell_x 8),$(cell_y 4) $(($(cell_x 8) + 19)),$(($(cell_y 4) + 19))" -format '%#' info:
}
before="$(sig_except_marker painted1)"
xdotool mousemove --window "$MAIN" 20 400 mousedown 1
sleep 0.3 # held beside the picture: the press itself, not a wait for the program
xdotool mousemove --window "$MAIN" $((180 + $(cell_x 8) + 10)) $((160 + $(cell_y 4) + 10))
dragged() { shot outside && [ "$(cell_box outside 1 180 160 8 4)" -gt 80 ]; }
wait_for 3 dragged || fail "dragging the held button onto cell (8, 4) did not paint it"
xdotool mouseup 1
[ "$(sig_except_marker outside)" = "$before" ] || fail "a press beside the picture changed it"

"$CLOSE_WINDOW" "$MAIN" || fail "could not ask the main window to close"
wait_exit 10
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE"
echo "PASS"
