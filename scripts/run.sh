#!/usr/bin/env bash
# Starts the game in a window: first checks for a display, then sets up what is missing and builds
# only the program (its images come with it). Arguments go to the program, e.g. --scale 2.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<'MSG'
zorvel needs a desktop (an X11 display) to open its windows, and none was found (DISPLAY is not set).
Nothing was installed or built. Run this from a desktop session, or try it on a virtual display:
  xvfb-run -a -s "-screen 0 1280x1024x24" bash scripts/run.sh
The headless simulator works anywhere:
  bash scripts/build.sh && build/tools/sim/zorvel-sim play --seed 1 --games 4 --max-pieces 500
MSG
  exit 1
fi
bash "$root/scripts/install-deps.sh"
jobs="$(nproc 2>/dev/null || echo 2)"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j "$jobs" --target zorvel
exec "$root/build/app/zorvel" "$@"
