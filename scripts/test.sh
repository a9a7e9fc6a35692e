#!/usr/bin/env bash
# Sets up everything and runs every test: the full build with warnings as errors, the unit tests
# again under AddressSanitizer and UndefinedBehaviorSanitizer, the simulator's tests under
# ThreadSanitizer, the end-to-end tests under Xvfb, and a short fuzzing run of every reader of
# outside input.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc 2>/dev/null || echo 2)"
cd "$root"

bash scripts/install-deps.sh

echo "== build (warnings are errors)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORVEL_WERROR=ON >/dev/null
cmake --build build -j "$jobs"

echo "== build with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DZORVEL_WERROR=ON -DZORVEL_SANITIZE=ON >/dev/null
cmake --build build-sanitize -j "$jobs"

echo "== fuzzing the readers of outside input"
bash scripts/fuzz.sh

echo "== unit tests under sanitizers"
export GSETTINGS_BACKEND=memory
env -u DISPLAY -u WAYLAND_DISPLAY LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0" \
  ctest --test-dir build-sanitize -L unit --output-on-failure -j "$jobs"

echo "== the simulator and its tests under ThreadSanitizer"
# Only the simulator, its library and its tests: the threaded code is theirs.
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORVEL_WERROR=ON -DZORVEL_TSAN=ON \
  -DZORVEL_GUI=OFF -DZORVEL_BENCH=OFF >/dev/null
cmake --build build-tsan -j "$jobs" --target zorvel-sim zorvel_sim_tests
TSAN_OPTIONS="halt_on_error=1" ctest --test-dir build-tsan -L unit --output-on-failure -j "$jobs"

echo "== the page: build with emscripten, the unit tests as WebAssembly, the page in Chromium"
bash scripts/web.sh
(cd web/e2e && npm ci --no-audit --no-fund --loglevel=error)
ctest --test-dir build-web --output-on-failure -j "$jobs"

echo "== all tests (on a virtual display, so the window and panel tests run too)"
# The end-to-end tests start displays of their own; this one serves the unit tests that need one.
env -u DISPLAY -u WAYLAND_DISPLAY xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -noreset" \
  ctest --test-dir build --output-on-failure -j "$jobs"
