#!/usr/bin/env bash
# Builds the Debian package from the build folder, checks its files and dependencies, and runs
# lintian on it: no error and no warning. Without lintian the rest is checked and the test skips.
set -euo pipefail
BUILD_DIR="$1"
for tool in cpack dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
done
WORK="$(mktemp -d "${TMPDIR:-/tmp}/zorvel-package.XXXXXX")"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$WORK" && cpack -G DEB --config "$BUILD_DIR/CPackConfig.cmake" -B "$WORK/out") >"$WORK/cpack.log" 2>&1 ||
  fail "cpack: $(tail -n 20 "$WORK/cpack.log")"
deb="$(ls "$WORK"/out/*.deb)"
dpkg-deb -c "$deb" >"$WORK/files"
for file in ./usr/games/zorvel ./usr/games/zorvel-sim ./usr/share/zorvel/png/block.png \
  ./usr/share/applications/zorvel.desktop ./usr/share/icons/hicolor/48x48/apps/zorvel.png \
  ./usr/share/man/man6/zorvel.6.gz ./usr/share/man/man6/zorvel-sim.6.gz \
  ./usr/share/doc/zorvel/copyright ./usr/share/doc/zorvel/changelog.gz ./usr/share/locale/ja/LC_MESSAGES/zorvel.mo; do
  grep -q " $file\$" "$WORK/files" || fail "$file is not in the package"
done
dpkg-deb -I "$deb" >"$WORK/info"
depends="$(sed -n 's/^ Depends: //p' "$WORK/info")"
for library in libsdl2 libsdl2-ttf libgtk-3 libpng16 fonts-dejavu-core; do
  grep -q "$library" <<<"$depends" || fail "Depends lacks $library: $depends"
done
grep -q '^ Section: games' "$WORK/info" || fail "not in section games"
! grep -q ';' <(sed -n '/^ Description:/,/^ [A-Z][a-z-]*:/p' "$WORK/info") || fail "a stray ';' in the description"
echo "package $(basename "$deb"), $(stat -c %s "$deb") bytes"

if ! command -v lintian >/dev/null 2>&1; then
  echo "SKIP: lintian is not installed"
  exit 77
fi
lintian --fail-on error,warning "$deb" >"$WORK/lintian" 2>&1 || fail "lintian: $(cat "$WORK/lintian")"
echo "PASS"
