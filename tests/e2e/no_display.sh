#!/usr/bin/env bash
# Without any display the program (and scripts/run.sh, before it installs or builds anything) says
# it needs one, tells how to use Xvfb, and exits 1; in the user's language, Japanese only under a
# Japanese locale.
set -euo pipefail
run_sh="$(cd "$(dirname "$0")/../.." && pwd)/scripts/run.sh"
cd "$1"
unset LANGUAGE
for case in "C.UTF-8|Error: Could not create the window|X11" \
  "en_US.UTF-8|Error: Could not create the window|X11" \
  "ja_JP.UTF-8|エラー: ウィンドウの作成に失敗しました|X11"; do
  IFS='|' read -r locale failure display <<<"$case"
  if ! locale -a | grep -qix "${locale/UTF-8/utf-\\?8}"; then
    echo "SKIP: locale $locale is not installed (scripts/install-deps.sh makes it)"
    exit 77
  fi
  code=0
  err="$(env -u DISPLAY -u WAYLAND_DISPLAY LC_ALL="$locale" ./zorvel 2>&1 >/dev/null)" || code=$?
  [ "$code" -eq 1 ] || { echo "FAIL: $locale: exit code $code, expected 1"; exit 1; }
  for text in "$failure" "$display" "xvfb-run -a ./zorvel"; do
    grep -qF "$text" <<<"$err" || { echo "FAIL: $locale: \"$text\" missing from: $err"; exit 1; }
  done
  if [ "$locale" != ja_JP.UTF-8 ] && LC_ALL=C.UTF-8 grep -qP '[\x{3000}-\x{9fff}\x{ff00}-\x{ffef}]' <<<"$err"; then
    echo "FAIL: $locale: Japanese text in: $err"
    exit 1
  fi
done

# scripts/run.sh says so at once, before it installs or builds anything.
code=0
err="$(env -u DISPLAY -u WAYLAND_DISPLAY bash "$run_sh" 2>&1 >/dev/null)" || code=$?
[ "$code" -eq 1 ] || { echo "FAIL: run.sh exit code $code, expected 1"; exit 1; }
grep -qF "Nothing was installed or built" <<<"$err" || { echo "FAIL: run.sh said: $err"; exit 1; }
echo "PASS"
