#!/usr/bin/env bash
# Sets up everything, builds, and starts the game in a window.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<'MSG'
zorvel needs a desktop (an X11 display) to open its windows, and none was found (DISPLAY is not set).
Run this from a desktop session, or try it on a virtual display:
  xvfb-run -a -s "-screen 0 1280x1024x24" bash scripts/run.sh
The headless simulator works anywhere:
  build/tools/sim/zorvel-sim play --seed 1 --games 4 --max-pieces 500
MSG
  exit 1
fi
cd "$root/build/app"
exec ./zorvel
