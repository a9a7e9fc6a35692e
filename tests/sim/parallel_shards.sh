#!/usr/bin/env bash
# Plays three shards of a run as GNU parallel jobs, joins their compressed traces with merge and
# checks the result against the same run played in one piece: the same trace byte for byte and
# the same summary but for the speed line.
set -euo pipefail
sim="$1"
if ! command -v parallel >/dev/null; then
  echo "GNU parallel is not installed (scripts/install-deps.sh installs it)"
  exit 77
fi
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
run=(--seed 5 --games 8 --max-pieces 200 --garbage 15)

"$sim" play "${run[@]}" --trace "$dir/whole.jsonl" | grep -v '^speed: ' >"$dir/whole.txt"
parallel --will-cite --halt now,fail=1 -j 3 \
  "$sim" play "${run[@]}" --threads 1 --shard {}/3 --trace "$dir/shard-{}.jsonl.gz" ">/dev/null" ::: 1 2 3
"$sim" merge "$dir"/shard-*.jsonl.gz --trace "$dir/merged.jsonl" >"$dir/merged.txt"

cmp "$dir/whole.jsonl" "$dir/merged.jsonl"
diff "$dir/whole.txt" "$dir/merged.txt"
echo "three shards through GNU parallel join into the run's trace"
