#!/usr/bin/env bash
# Sets up everything and runs the tests. The build configurations are CMakePresets.json's.
#   scripts/test.sh            every test, as CI runs it: the main build with warnings as errors,
#                              clang-format's layout and clang-tidy's checks, the unit tests again
#                              under AddressSanitizer and UndefinedBehaviorSanitizer, the simulator's
#                              tests under ThreadSanitizer, a short fuzzing run of every reader of
#                              outside input, the page built with emscripten and tested in Chromium,
#                              and all tests of the main build under Xvfb
#   scripts/test.sh --quick    the main build and its unit tests only, for day-to-day work
#   scripts/test.sh --help     this text
# Each stage's time is printed as it ends, and all of them at the end.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc 2>/dev/null || echo 2)"
quick=0
case "${1:-}" in
  "") ;;
  --quick) quick=1 ;;
  -h | --help)
    sed -n '2,11s/^# \{0,1\}//p' "$0"
    exit 0
    ;;
  *)
    echo "test.sh: unknown option '$1' (try --help)" >&2
    exit 2
    ;;
esac
[ $# -le 1 ] || {
  echo "test.sh: one option at most (try --help)" >&2
  exit 2
}
cd "$root"

times_file="$(mktemp "${TMPDIR:-/tmp}/zorvel-test-times.XXXXXX")"
trap 'rm -f "$times_file"' EXIT
stage_name=""
stage_start=$SECONDS
# stage NAME: ends the stage before (printing its time) and starts NAME; without NAME, only ends.
stage() {
  if [ -n "$stage_name" ]; then
    printf '%5d s  %s\n' "$((SECONDS - stage_start))" "$stage_name" | tee -a "$times_file"
  fi
  stage_name="${1:-}"
  stage_start=$SECONDS
  if [ -n "$stage_name" ]; then echo "== $stage_name"; fi
}
# On the virtual display of xvfb-run, without the caller's display.
on_xvfb() {
  env -u DISPLAY -u WAYLAND_DISPLAY xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -noreset" "$@"
}
export GSETTINGS_BACKEND=memory

stage "set up (scripts/install-deps.sh)"
bash scripts/install-deps.sh

stage "build (warnings are errors)"
cmake --preset build >/dev/null
cmake --build --preset build -j "$jobs"

if [ "$quick" = 1 ]; then
  stage "unit tests"
  on_xvfb ctest --preset unit -j "$jobs"
else
  stage "formatting (.clang-format)"
  git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror

  stage "clang-tidy on the program's sources (.clang-tidy's checks)"
  # Over the main build's compile commands; the tests and benchmarks are left out, for time.
  run-clang-tidy -j "$jobs" -p build -quiet "^$root/(?!tests/|bench/|build)[^ ]*\.cpp\$" 2>&1 |
    sed '/^[0-9]* warnings\{0,1\} generated\.$/d'

  stage "build with AddressSanitizer and UndefinedBehaviorSanitizer"
  cmake --preset sanitize >/dev/null
  cmake --build --preset sanitize -j "$jobs"

  stage "unit tests under sanitizers"
  env -u DISPLAY -u WAYLAND_DISPLAY ctest --preset sanitize -j "$jobs"

  stage "the simulator and its tests under ThreadSanitizer"
  # Only the simulator, its library and its tests: the threaded code is theirs.
  cmake --preset tsan >/dev/null
  cmake --build --preset tsan -j "$jobs"
  ctest --preset tsan -j "$jobs"

  stage "fuzzing the readers of outside input"
  bash scripts/fuzz.sh

  stage "the page: build with emscripten, the unit tests as WebAssembly, the page in Chromium"
  bash scripts/web.sh
  (cd web/e2e && npm ci --no-audit --no-fund --loglevel=error)
  ctest --test-dir build-web --output-on-failure -j "$jobs"

  stage "all tests (on a virtual display, so the window and panel tests run too)"
  # The end-to-end tests start displays of their own; this one serves the unit tests that need one.
  on_xvfb ctest --preset build -j "$jobs"
fi
stage
echo "== times"
cat "$times_file"
printf '%5d s  in all\n' "$SECONDS"
