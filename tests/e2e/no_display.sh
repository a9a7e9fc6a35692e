#!/usr/bin/env bash
# Without any display the program (and scripts/run.sh, before it installs or builds anything) says
# it needs one, tells how to use Xvfb, and exits 1.
set -euo pipefail
run_sh="$(cd "$(dirname "$0")/../.." && pwd)/scripts/run.sh"
cd "$1"
code=0
err="$(env -u DISPLAY -u WAYLAND_DISPLAY ./zorvel 2>&1 >/dev/null)" || code=$?
[ "$code" -eq 1 ] || { echo "FAIL: exit code $code, expected 1"; exit 1; }
for text in "ウィンドウの作成に失敗しました" "X11" "xvfb-run -a ./zorvel"; do
  grep -qF "$text" <<<"$err" || { echo "FAIL: \"$text\" missing from: $err"; exit 1; }
done

# scripts/run.sh says so at once, before it installs or builds anything.
code=0
err="$(env -u DISPLAY -u WAYLAND_DISPLAY bash "$run_sh" 2>&1 >/dev/null)" || code=$?
[ "$code" -eq 1 ] || { echo "FAIL: run.sh exit code $code, expected 1"; exit 1; }
grep -qF "Nothing was installed or built" <<<"$err" || { echo "FAIL: run.sh said: $err"; exit 1; }
echo "PASS"
