#!/usr/bin/env bash
# Painting a layout in the editor, seeing it on the title, saving it through the save dialog and
# loading another file through the open dialog.
source "$(dirname "$0")/lib.sh"
start_xvfb
start_zorvel
wait_for 10 is_title || fail "no title screen"
shot title0

# press_at X Y: the left button held over a point of the main window for several frames (the
# editor reads the button as held, so a click quicker than a frame could be missed).
press_at() {
  xdotool mousemove --window "$MAIN" "$1" "$2" mousedown 1
  sleep 0.15
  xdotool mouseup 1
}
paint_cell() { press_at $(($(cell_x "$1") + 10)) $(($(cell_y "$2") + 10)); }
editor_shown() { shot editor && [ "$(region_max editor 90 20 0 0)" -gt 150 ]; }

click_panel 40 215 # "Edit"
wait_for 5 editor_shown || fail "no editor after Edit"
paint_cell 1 1
paint_cell 2 1
paint_cell 3 2
press_at 430 140 # palette tile 8, the grey block
paint_cell 5 3
wait_for 3 eval '[ "$(shot edited && cell_sig edited 5 3)" != "$(cell_sig editor 5 3)" ]' ||
  fail "painting did not show in the editor"

click_panel 60 15 # "Start, Reset"
wait_for 5 is_title || fail "Start, Reset did not leave the editor for the title"
shot title1
for cell in "1 1" "2 1" "3 2" "5 3"; do
  [ "$(cell_sig title1 $cell)" != "$(cell_sig title0 $cell)" ] || fail "cell $cell of the layout is not on the title"
done
[ "$(cell_sig title1 9 5)" = "$(cell_sig title0 9 5)" ] || fail "an unpainted cell changed"

click_panel 80 255 # "Save Editmap"
answer_dialog "名前を付けて保存" xdotool type --delay 20 "$WORK/saved"
wait_for 5 test -f "$WORK/saved.zvl" || fail "saved.zvl was not written (.zvl added to the typed name)"
{
  echo "1,1,0,0,0,0,0,0,0,0"
  echo "0,0,1,0,0,0,0,0,0,0"
  echo "0,0,0,0,8,0,0,0,0,0"
  for _ in $(seq 12); do echo "0,0,0,0,0,0,0,0,0,0"; done
} >"$WORK/expected.zvl"
cmp -s "$WORK/saved.zvl" "$WORK/expected.zvl" ||
  fail "saved file differs: $(diff "$WORK/expected.zvl" "$WORK/saved.zvl" | head -n 8)"

{
  echo "0,0,0,0,0,0,0,0,0,7"
  echo "0,0,0,0,0,0,0,0,0,0"
  echo "0,0,0,0,0,0,0,0,0,0"
  echo "0,0,0,0,0,0,0,0,3,0"
  for _ in $(seq 11); do echo "0,0,0,0,0,0,0,0,0,0"; done
} >"$WORK/other.zvl"
click_panel 80 175 # "Load Editmap"
answer_dialog "ファイルを開く" eval 'xdotool key ctrl+l; sleep 0.3; xdotool type --delay 20 "$WORK/other.zvl"'
loaded() {
  is_title && shot title2 &&
    [ "$(cell_sig title2 10 1)" != "$(cell_sig title0 10 1)" ] &&
    [ "$(cell_sig title2 9 4)" != "$(cell_sig title0 9 4)" ] &&
    [ "$(cell_sig title2 1 1)" = "$(cell_sig title0 1 1)" ] &&
    [ "$(cell_sig title2 5 3)" = "$(cell_sig title0 5 3)" ]
}
wait_for 5 loaded || fail "the title does not show the loaded layout"

"$CLOSE_WINDOW" "$PANEL" || fail "could not send WM_DELETE_WINDOW to the panel"
wait_exit 10
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE after closing the panel"
echo "PASS"
