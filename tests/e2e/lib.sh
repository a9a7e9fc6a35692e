# Shared helpers of the end-to-end scripts: a private Xvfb, the program, its windows, screenshots.
# Sourced by each script with: program folder in $1, the close_window helper in $2.
set -euo pipefail

ZORVEL_DIR="$1"
CLOSE_WINDOW="$2"
export GSETTINGS_BACKEND=memory
# The program speaks the user's language: the scripts expect English unless they choose a locale.
export LC_ALL="${ZORVEL_E2E_LOCALE:-C.UTF-8}"
unset LANGUAGE
WORK="$(mktemp -d "${TMPDIR:-/tmp}/zorvel-e2e.XXXXXX")"
XVFB_PID=""
ZORVEL_PID=""

for tool in Xvfb xdotool xwininfo xwd import convert; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done

cleanup() {
  if [ -n "$ZORVEL_PID" ] && kill -0 "$ZORVEL_PID" 2>/dev/null; then kill "$ZORVEL_PID" 2>/dev/null || true; fi
  if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null || true; fi
  if [ "${KEEP_E2E_WORK:-0}" = 1 ]; then echo "work files kept in $WORK"; else rm -rf "$WORK"; fi
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  if [ -f "$WORK/zorvel.err" ]; then echo "--- program stderr:" >&2; tail -n 20 "$WORK/zorvel.err" >&2; fi
  exit 1
}

# wait_for SECONDS COMMAND...: polls every 0.1 s until the command succeeds.
wait_for() {
  local limit=$(($1 * 10)) i=0
  shift
  until "$@" >/dev/null 2>&1; do
    i=$((i + 1))
    [ "$i" -lt "$limit" ] || return 1
    sleep 0.1
  done
}

# Xvfb picks a free display number itself and writes it to fd 3, so parallel tests never collide.
# start_xvfb [SCREEN]: the screen's size and depth, 1280x1024x24 unless given.
start_xvfb() {
  local fifo="$WORK/display"
  Xvfb -displayfd 3 -screen 0 "${1:-1280x1024x24}" -nolisten tcp -noreset 3>"$fifo" 2>"$WORK/xvfb.err" &
  XVFB_PID=$!
  wait_for 10 test -s "$fifo" || fail "Xvfb did not start: $(cat "$WORK/xvfb.err")"
  export DISPLAY=":$(head -n 1 "$fifo")"
  wait_for 10 xwininfo -root || fail "display $DISPLAY does not answer"
}

# start_zorvel [OPTION...]: the program with these options, from its own folder.
start_zorvel() { start_zorvel_in "$ZORVEL_DIR" "$@"; }

# start_zorvel_in FOLDER [OPTION...]: the same with FOLDER as its working folder.
start_zorvel_in() {
  local folder="$1" program
  shift
  program="$(cd "$ZORVEL_DIR" && pwd)/zorvel"
  (cd "$folder" && exec "$program" "$@") >"$WORK/zorvel.out" 2>"$WORK/zorvel.err" &
  ZORVEL_PID=$!
  wait_for 20 find_main || fail "the main window did not appear"
  wait_for 20 find_panel || fail "the control panel did not appear"
  MAIN="$(find_main)"
  PANEL="$(find_panel)"
}

# The SDL window is found by xwininfo: xdotool cannot read its title once GTK has set the locale.
find_main() {
  local id
  id="$(xwininfo -name 'AI zorvel' 2>/dev/null | awk '/Window id:/ {print $4}')"
  [ -n "$id" ] && echo "$id"
}

find_panel() {
  local id
  id="$(xdotool search --name '^Control$' 2>/dev/null | head -n 1)"
  [ -n "$id" ] && echo "$id"
}

# wait_exit SECONDS: sets EXIT_CODE to the program's exit code; fails when it is still running.
wait_exit() {
  wait_for "$1" bash -c "! kill -0 $ZORVEL_PID" || fail "the program did not end"
  EXIT_CODE=0
  wait "$ZORVEL_PID" || EXIT_CODE=$?
  ZORVEL_PID=""
}

# import waits for ever on a window that has gone: bound it.
shot() { timeout 10 import -window "$MAIN" "$WORK/$1.png"; }

# region_max SHOT W H X Y: the largest channel value (0..255) in the rectangle.
region_max() {
  convert "$WORK/$1.png" -crop "${2}x${3}+${4}+${5}" +repage -separate -append -format '%[fx:int(255*maxima)]' info:
}

# region_sig SHOT W H X Y: a hash of the rectangle's pixels, to compare pictures.
region_sig() {
  convert "$WORK/$1.png" -crop "${2}x${3}+${4}+${5}" +repage -format '%#' info:
}

# Top-left corner of cell (column, row) on either screen.
cell_x() { echo $((20 * $1 + 90)); }
cell_y() { echo $((460 - 20 * $1)); }
cell_sig() { region_sig "$1" 20 20 "$(cell_x "$2")" "$(cell_y "$3")"; }

# click_panel LABEL_X LABEL_Y: a left click at the panel's client position.
click_panel() { xdotool mousemove --window "$PANEL" "$1" "$2" click 1; }

# Map state and keyboard focus as the X server reports them; ids compare as numbers, since
# xwininfo writes them in hex and xdotool in decimal.
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
has_focus() {
  local focus
  focus="$(xdotool getwindowfocus 2>/dev/null)" && [ $((focus)) -eq $(($1)) ]
}

# focus_window ID: gives the window the keyboard focus once it is on the screen and waits until the
# server reports the focus there; keys sent before that would go to another window.
focus_window() {
  wait_for 10 viewable "$1" || return 1
  xdotool windowfocus "$1" 2>/dev/null || true
  wait_for 5 has_focus "$1"
}

# hold_key KEY SECONDS: pressed on the main window, held, released. The program samples the
# keyboard once a frame, so holding the key is part of the input, not a wait for the program.
hold_key() {
  focus_window "$MAIN" || fail "the main window did not take the keyboard focus"
  xdotool keydown "$1"
  sleep "$2"
  xdotool keyup "$1"
}

# The title screen: background, the left column's texts, no previews.
is_title() {
  local s="title_probe"
  shot "$s"
  [ "$(region_max "$s" 100 360 0 80)" -gt 150 ] && [ "$(region_max "$s" 240 420 360 60)" -eq 0 ]
}

# A running game: some preview is drawn.
previews_shown() {
  local s="play_probe"
  shot "$s"
  [ "$(region_max "$s" 240 420 360 60)" -gt 60 ]
}

# find_dialog TITLE: the id of the dialog window with that title, once it is on the screen.
find_dialog() {
  local id
  id="$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)"
  [ -n "$id" ] && echo "$id"
}
dialog_gone() { ! find_dialog "$1" >/dev/null; }

# window_sig ID: a hash of the window's picture (xwd: quicker than import for a whole dialog).
window_sig() {
  local dump
  dump="$(timeout 10 xwd -id "$1" -silent | sha1sum)" && echo "${dump%% *}"
}

# redrawn ID BEFORE: true once the window's picture differs from BEFORE and two looks in a row
# agree, so the input that changed it has been taken in and drawn.
LAST_SIG=""
redrawn() {
  local now
  now="$(window_sig "$1")" || return 1
  local last="$LAST_SIG"
  LAST_SIG="$now"
  [ "$now" != "$2" ] && [ "$now" = "$last" ]
}

# keys_redraw ID WHAT XDOTOOL-ARGS...: sends the keys to the focused window and waits until it has
# drawn their effect; WHAT names that effect in the failure.
keys_redraw() {
  local id="$1" what="$2" before
  shift 2
  before="$(window_sig "$id")" || fail "no picture of window $id"
  LAST_SIG=""
  xdotool "$@"
  wait_for 10 redrawn "$id" "$before" || fail "$what"
}

# answer_dialog [--location] TITLE [TEXT]: types TEXT into the dialog's name field (with --location,
# first opens the open dialog's location field with Ctrl+L) and presses Return until the dialog
# closes; a completion popup may take the first Return.
answer_dialog() {
  local location=0 title dialog
  if [ "$1" = --location ]; then
    location=1
    shift
  fi
  title="$1"
  wait_for 10 find_dialog "$title" || fail "the dialog \"$title\" did not open"
  dialog="$(find_dialog "$title")"
  focus_window "$dialog" || fail "the dialog \"$title\" did not take the keyboard focus"
  if [ "$location" = 1 ]; then
    keys_redraw "$dialog" "no location field in \"$title\" after Ctrl+L" key ctrl+l
  fi
  if [ -n "${2:-}" ]; then
    keys_redraw "$dialog" "\"$title\" does not show the typed text" type --delay 20 "$2"
  fi
  for _ in 1 2 3 4 5; do
    dialog_gone "$title" && return 0
    xdotool key --window "$dialog" Return 2>/dev/null || true
    wait_for 2 dialog_gone "$title" && return 0
  done
  fail "the dialog \"$title\" did not close"
}
