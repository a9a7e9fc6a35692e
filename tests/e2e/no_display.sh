#!/usr/bin/env bash
# Without any display the program says it needs one, tells how to use Xvfb, and exits 1.
set -euo pipefail
cd "$1"
code=0
err="$(env -u DISPLAY -u WAYLAND_DISPLAY ./zorvel 2>&1 >/dev/null)" || code=$?
[ "$code" -eq 1 ] || { echo "FAIL: exit code $code, expected 1"; exit 1; }
for text in "ウィンドウの作成に失敗しました" "X11" "xvfb-run -a ./zorvel"; do
  grep -qF "$text" <<<"$err" || { echo "FAIL: \"$text\" missing from: $err"; exit 1; }
done
echo "PASS"
