#!/usr/bin/env bash
# The program speaks the user's language: the file dialogs' titles, a message box's caption and its
# line on stderr are English in the C and American English locales (no Japanese anywhere) and
# Japanese under a Japanese locale.
source "$(dirname "$0")/lib.sh"
for locale in en_US ja_JP; do
  locale -a | grep -qix "$locale.utf-\?8" || { echo "SKIP: locale $locale.UTF-8 is not installed"; exit 77; }
done
has_japanese() { LC_ALL=C.UTF-8 grep -qP '[\x{3000}-\x{9fff}\x{ff00}-\x{ffef}]' "$@"; }
: >"$WORK/empty.zvl"
start_xvfb

for case in "C.UTF-8|Open File|Save As|Error|The map was not loaded, the layout is unchanged." \
  "en_US.UTF-8|Open File|Save As|Error|The map was not loaded, the layout is unchanged." \
  "ja_JP.UTF-8|ファイルを開く|名前を付けて保存|エラー|マップは読み込まれませんでした。配置は変わっていません。"; do
  IFS='|' read -r locale open save caption refused <<<"$case"
  export LC_ALL="$locale"
  start_zorvel
  wait_for 10 is_title || fail "$locale: no title screen"

  click_panel 80 175 # "Load Editmap": the empty map is refused in a message box
  answer_dialog --location "$open" "$WORK/empty.zvl"
  wait_for 10 find_dialog "$caption" || fail "$locale: no message box \"$caption\""
  grep -qF "$caption: $refused" "$WORK/zorvel.err" || fail "$locale: no line \"$caption: $refused\" on stderr"
  answer_dialog "$caption"

  click_panel 80 255 # "Save Editmap", then cancelled
  wait_for 10 find_dialog "$save" || fail "$locale: no save dialog \"$save\""
  dialog="$(find_dialog "$save")"
  focus_window "$dialog" || fail "$locale: the save dialog did not take the keyboard focus"
  for _ in 1 2 3 4 5; do
    xdotool key Escape 2>/dev/null || true
    wait_for 2 dialog_gone "$save" && break
  done
  dialog_gone "$save" || fail "$locale: the save dialog did not close"

  hold_key Down 0.2
  hold_key z 0.2
  wait_exit 10
  [ "$EXIT_CODE" -eq 0 ] || fail "$locale: exit code $EXIT_CODE"
  if [ "$locale" != ja_JP.UTF-8 ] && has_japanese "$WORK/zorvel.err" "$WORK/zorvel.out"; then
    fail "$locale: Japanese text on stderr or stdout: $(cat "$WORK/zorvel.err" "$WORK/zorvel.out")"
  fi
done
echo "PASS"
