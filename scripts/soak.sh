#!/usr/bin/env bash
# A long run of the desktop program under its own Xvfb (not part of the tests): speed 1, look-ahead
# 2 (which lifts the speed to 10), garbage 5, recording on; a new game is started whenever one
# ends. Every minute one line: the program's resident memory, its CPU share over the minute, and
# the games and pieces so far. Memory should stay flat.
#   bash scripts/soak.sh [BUILD_DIR] [MINUTES]      (defaults: build, 60)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
minutes="${2:-60}"
[ -x "$build/app/zorvel" ] && [ -x "$build/tests/e2e/zorvel_close_window" ] || {
  echo "soak: build zorvel and zorvel_close_window in $build first" >&2
  exit 2
}
source "$root/tests/e2e/lib.sh" "$build/app" "$build/tests/e2e/zorvel_close_window"

start_xvfb
start_zorvel --speed 1 --lookahead 2 --garbage 5 --record "$WORK/record.jsonl" --results "$WORK/results.jsonl"
wait_for 10 is_title || fail "no title screen"
click_panel 60 15 # "Start, Reset"

ticks="$(getconf CLK_TCK)"
cpu_ticks() { awk '{print $14 + $15}' "/proc/$ZORVEL_PID/stat"; }
rss_kib() { awk '/^VmRSS:/ {print $2}' "/proc/$ZORVEL_PID/status"; }
lines() { if [ -f "$1" ]; then wc -l <"$1"; else echo 0; fi; }

echo "minute  rss_kib  cpu_%  games  pieces"
games_started=0
last_cpu="$(cpu_ticks)"
last_time="$(date +%s.%N)"
for minute in $(seq "$minutes"); do
  for _ in $(seq 30); do
    sleep 2
    kill -0 "$ZORVEL_PID" 2>/dev/null || fail "the program ended"
    # A game that ended leaves a results line and the title screen: start the next.
    ended="$(lines "$WORK/results.jsonl")"
    if [ "$ended" -gt "$games_started" ]; then
      games_started="$ended"
      click_panel 60 15
    fi
  done
  now_cpu="$(cpu_ticks)"
  now_time="$(date +%s.%N)"
  cpu="$(awk -v c=$((now_cpu - last_cpu)) -v t="$ticks" -v s="$now_time" -v l="$last_time" \
    'BEGIN {printf "%.1f", 100 * c / t / (s - l)}')"
  pieces="$(grep -c '"piece"' "$WORK/record.jsonl" || true)"
  printf "%6d  %7d  %5s  %5d  %6d\n" "$minute" "$(rss_kib)" "$cpu" "$(lines "$WORK/results.jsonl")" "$pieces"
  last_cpu="$now_cpu"
  last_time="$now_time"
done
"$CLOSE_WINDOW" "$MAIN" || fail "could not ask the main window to close"
wait_exit 10
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE"
