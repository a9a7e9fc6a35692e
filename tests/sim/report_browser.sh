#!/usr/bin/env bash
# Writes reports of whole and cut-off traces and opens them in headless Chromium.
set -euo pipefail
sim="$1"
here="$(cd "$(dirname "$0")" && pwd)"
modules="$here/../../tools/sim/report/node_modules"
if ! command -v node >/dev/null || [ ! -x "${CHROMIUM:-/usr/bin/chromium}" ] || [ ! -d "$modules/playwright-core" ]; then
  echo "needs node, Chromium and the report's npm packages (scripts/install-deps.sh installs them)"
  exit 77
fi
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT

"$sim" play --seed 3 --games 12 --max-pieces 150 --trace "$dir/calm.jsonl" >/dev/null
"$sim" play --seed 3 --games 12 --max-pieces 150 --garbage 5 --trace "$dir/garbage.jsonl.gz" >/dev/null
"$sim" report "$dir/calm.jsonl" "$dir/garbage.jsonl.gz" --out "$dir/report.html"
# 6 charts, and one per kind for each configuration.
node "$here/report_browser_test.mjs" "$dir/report.html" $((6 + 2 * 7)) ${REPORT_SCREENSHOT:+--screenshot "$REPORT_SCREENSHOT"}

# A trace cut off in the middle of a line, as a crash leaves it.
head -c $(( $(stat -c %s "$dir/calm.jsonl") * 2 / 3 )) "$dir/calm.jsonl" >"$dir/cut.jsonl"
"$sim" report "$dir/cut.jsonl" --out "$dir/partial.html" 2>"$dir/warning"
grep -q "cut.jsonl:[0-9]*: the last line is cut off" "$dir/warning"
node "$here/report_browser_test.mjs" "$dir/partial.html" $((6 + 7)) --partial
