#!/usr/bin/env bash
# Painting a layout in the editor, seeing it on the title, saving it through the save dialog and
# loading another file through the open dialog.
source "$(dirname "$0")/lib.sh"
start_xvfb
start_zorvel
wait_for 10 is_title || fail "no title screen"
shot title0

# The program reads the pointer where it is at its next frame: each click waits for its effect
# before the pointer moves on.
click_main() { xdotool mousemove --window "$MAIN" "$1" "$2" click 1; }
cell_painted() { shot edited && [ "$(cell_sig edited "$1" "$2")" != "$(cell_sig editor "$1" "$2")" ]; }
paint_cell() {
  click_main $(($(cell_x "$1") + 10)) $(($(cell_y "$2") + 10))
  wait_for 5 cell_painted "$1" "$2" || fail "cell ($1, $2) was not painted in the editor"
}
# The selected brush is shown at (330, 60).
brush_changed() { shot brush && [ "$(region_sig brush 20 20 330 60)" != "$(region_sig editor 20 20 330 60)" ]; }
editor_shown() { shot editor && [ "$(region_max editor 90 20 0 0)" -gt 150 ]; }

click_panel 40 215 # "Edit"
wait_for 5 editor_shown || fail "no editor after Edit"
paint_cell 1 1
paint_cell 2 1
paint_cell 3 2
click_main 430 140 # palette tile 8, the grey block
wait_for 5 brush_changed || fail "the grey block was not chosen from the palette"
paint_cell 5 3

click_panel 60 15 # "Start, Reset"
wait_for 5 is_title || fail "Start, Reset did not leave the editor for the title"
shot title1
for cell in "1 1" "2 1" "3 2" "5 3"; do
  [ "$(cell_sig title1 $cell)" != "$(cell_sig title0 $cell)" ] || fail "cell $cell of the layout is not on the title"
done
[ "$(cell_sig title1 9 5)" = "$(cell_sig title0 9 5)" ] || fail "an unpainted cell changed"

click_panel 80 255 # "Save Editmap"
answer_dialog "Save As" "$WORK/saved"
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
answer_dialog --location "Open File" "$WORK/other.zvl"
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
