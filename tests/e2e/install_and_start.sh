#!/usr/bin/env bash
# Installs into a temporary prefix, checks the layout, and starts the installed program from an
# unrelated folder: it finds its images (the tiles of a --map layout are drawn), and an image
# that is missing is named on stderr with every place looked at.
source "$(dirname "$0")/lib.sh"
BUILD_DIR="$3"
PREFIX="$WORK/prefix"
cmake --install "$BUILD_DIR" --prefix "$PREFIX" >"$WORK/install.log" 2>&1 || fail "install: $(tail -n 5 "$WORK/install.log")"

for file in games/zorvel games/zorvel-sim share/zorvel/png/block.png share/zorvel/png/wall.png \
  share/zorvel/png/wall2.png share/zorvel/png/e.png share/applications/zorvel.desktop \
  share/man/man6/zorvel.6.gz share/man/man6/zorvel-sim.6.gz share/doc/zorvel/copyright share/doc/zorvel/changelog.gz \
  share/locale/ja/LC_MESSAGES/zorvel.mo; do
  [ -s "$PREFIX/$file" ] || fail "$file is not installed"
done
for size in 16 24 32 48 64 128 256; do
  icon="$PREFIX/share/icons/hicolor/${size}x${size}/apps/zorvel.png"
  [ "$(identify -format '%wx%h' "$icon" 2>/dev/null)" = "${size}x${size}" ] || fail "icon ${size}x${size} missing or wrong size"
done
if command -v desktop-file-validate >/dev/null 2>&1; then
  desktop-file-validate "$PREFIX/share/applications/zorvel.desktop" || fail "the desktop entry is not valid"
fi
grep -qx 'Icon=zorvel' "$PREFIX/share/applications/zorvel.desktop" || fail "the desktop entry names no icon"
zcat "$PREFIX/share/man/man6/zorvel.6.gz" | grep -qF 'scale' || fail "the manual page misses --scale"

ELSEWHERE="$WORK/elsewhere"
mkdir -p "$ELSEWHERE"
"$PREFIX/games/zorvel" --version | grep -q '^zorvel ' || fail "--version"
code=0
"$PREFIX/games/zorvel" --speed 61 2>"$WORK/bad.err" || code=$?
[ "$code" -eq 2 ] && [ "$(wc -l <"$WORK/bad.err")" -eq 1 ] || fail "--speed 61: exit $code, $(cat "$WORK/bad.err")"

# The installed program finds its message catalog from its own folder.
if locale -a | grep -qix 'ja_JP.utf-\?8'; then
  said="$(cd "$ELSEWHERE" && env -u DISPLAY -u WAYLAND_DISPLAY LC_ALL=ja_JP.UTF-8 "$PREFIX/games/zorvel" 2>&1)" || true
  grep -qF "エラー: ウィンドウの作成に失敗しました" <<<"$said" || fail "no Japanese message from the installed program: $said"
fi

# A grey row along the bottom: drawn on the title screen only if block.png was found.
{
  echo "8,8,8,8,8,8,8,8,8,0"
  for _ in $(seq 14); do echo "0,0,0,0,0,0,0,0,0,0"; done
} >"$ELSEWHERE/row.zvl"

start_installed() {
  (cd "$ELSEWHERE" && exec "$PREFIX/games/zorvel" --map row.zvl) >"$WORK/zorvel.out" 2>"$WORK/zorvel.err" &
  ZORVEL_PID=$!
  wait_for 20 find_main || fail "the main window did not appear"
  wait_for 20 find_panel || fail "the control panel did not appear"
  MAIN="$(find_main)"
  PANEL="$(find_panel)"
  wait_for 10 is_title || fail "no title screen"
}
close_installed() {
  "$CLOSE_WINDOW" "$MAIN" || fail "could not ask the main window to close"
  wait_exit 10
  [ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE"
}

start_xvfb
start_installed
shot installed
[ "$(region_max installed 18 18 "$(($(cell_x 1) + 1))" "$(($(cell_y 1) + 1))")" -gt 60 ] || fail "no block tile in cell (1, 1)"
[ "$(region_max installed 18 18 "$(($(cell_x 10) + 1))" "$(($(cell_y 1) + 1))")" -lt 60 ] || fail "cell (10, 1) is not empty"
[ "$(region_max installed 8 400 100 50)" -gt 60 ] || fail "no wall drawn"
! grep -q 'not loaded' "$WORK/zorvel.err" || fail "images not found: $(cat "$WORK/zorvel.err")"
close_installed

rm "$PREFIX/share/zorvel/png/e.png"
start_installed
close_installed
grep 'not loaded' "$WORK/zorvel.err" >"$WORK/missing" || true
[ "$(wc -l <"$WORK/missing")" -eq 1 ] || fail "expected one line for e.png, got: $(cat "$WORK/zorvel.err")"
for place in "$ELSEWHERE/png/e.png" "$PREFIX/games/png/e.png" "$PREFIX/share/zorvel/png/e.png"; do
  grep -qF "$place" "$WORK/missing" || fail "the line does not name $place: $(cat "$WORK/missing")"
done
echo "PASS"
