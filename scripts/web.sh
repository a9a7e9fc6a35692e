#!/usr/bin/env bash
# Builds the page with Debian's emscripten, offline, into build-web/site: index.html with page.js,
# zorvel.js and zorvel.wasm, the images in png/, and zorvel-single.html (everything in one file,
# opens from file://). Also builds the game's unit tests as WebAssembly, and with a desktop build
# in build/ sets up the page's end-to-end test (headless Chromium, needs `npm ci` in web/e2e):
#   ctest --test-dir build-web
# Usage: scripts/web.sh [--no-tests]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
tests=ON
case "${1:-}" in
  "") ;;
  --no-tests) tests=OFF ;;
  -h|--help) sed -n '2,7s/^# \{0,1\}//p' "$0"; exit 0 ;;
  *) echo "web.sh: unknown option '$1' (try --help)" >&2; exit 2 ;;
esac
for tool in emcmake em++ node; do
  command -v "$tool" >/dev/null || { echo "web.sh: $tool not found; run scripts/install-deps.sh" >&2; exit 1; }
done
cd "$root"

# Debian's em++ runs on the system Node.js, which does not look in Debian's module folder by itself.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
node="$(command -v node)"
# emcmake passes its own test runner, which Node.js 20 rejects; emscripten 3.1.6's output needs
# --no-experimental-fetch there.
# The page's end-to-end test compares it with the desktop build's simulator, when there is one.
sim=""
if [ -x build/tools/sim/zorvel-sim ]; then sim="$root/build/tools/sim/zorvel-sim"; fi
emcmake cmake -S web -B build-web -DZORVEL_WERROR=ON -DZORVEL_WEB_TESTS="$tests" -DZORVEL_SIM="$sim" \
  "-DCMAKE_CROSSCOMPILING_EMULATOR=$node;--no-experimental-fetch" >/dev/null
cmake --build build-web -j "$jobs"
echo "web.sh: the page is in build-web/site (serve it, e.g. python3 -m http.server -d build-web/site)"
