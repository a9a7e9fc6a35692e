#!/usr/bin/env bash
# A run stopped by a signal keeps its work: TERM to a real play with a compressed trace leaves a
# valid trace of the complete games and exit code 3; --resume then writes the very trace (and
# summary) of an uninterrupted run, and the temporary file a killed writer left beside the trace
# is gone. The same for compare, stopped by INT, with both traces.
set -euo pipefail
sim="$1"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# Long enough that the signal comes in the middle.
run=(--seed 3 --games 100 --max-pieces 500 --threads 1)

# Waits until the run has written something of its trace, then signals it; returns its exit code.
stop_after_start() {
  local signal="$1" pid="$2" prefix="$3"
  for _ in $(seq 200); do
    compgen -G "$dir/.$prefix*.zorvel-*" >/dev/null && break
    sleep 0.05
  done
  sleep 0.3
  kill "-$signal" "$pid"
  local rc=0
  wait "$pid" || rc=$?
  return $rc
}

"$sim" play "${run[@]}" --trace "$dir/whole.jsonl.gz" | grep -v '^speed: ' >"$dir/whole.txt"

"$sim" play "${run[@]}" --trace "$dir/k.jsonl.gz" >/dev/null 2>"$dir/err" &
rc=0
stop_after_start TERM $! k.jsonl.gz || rc=$?
[[ $rc -eq 3 ]] || fail "play stopped by TERM exits $rc, not 3"
grep -q '^zorvel-sim: stopped by SIGTERM after [0-9]* of 100 games; .*k.jsonl.gz holds them' "$dir/err" ||
  fail "play does not say it stopped: $(cat "$dir/err")"
gzip -t "$dir/k.jsonl.gz" || fail "the kept trace is no whole gzip file"
ends=$(zcat "$dir/k.jsonl.gz" | grep -c '"end"' || true)
[[ $ends -lt 100 ]] || fail "all games were done before the signal"
[[ $(zcat "$dir/k.jsonl.gz" | tail -n 1) == *'"end"'* || $ends -eq 0 ]] || fail "the kept trace ends inside a game"
# Every kept game is complete and reads as a trace.
if [[ $ends -gt 0 ]]; then "$sim" compare "$dir/k.jsonl.gz" "$dir/k.jsonl.gz" >/dev/null; fi
[[ -z "$(compgen -G "$dir/.k.jsonl.gz.zorvel-*")" ]] || fail "the stopped run left its temporary file"
# report reads the kept trace and calls it partial, naming its games against the run's (where the
# binary has its charting library).
if [[ $ends -gt 0 ]] && "$sim" report "$dir/k.jsonl.gz" --out "$dir/k.html" 2>"$dir/err"; then
  grep -q "k.jsonl.gz: $ends complete games\? of the 100 its run line states" "$dir/err" ||
    fail "report on the kept trace: $(cat "$dir/err")"
fi

# What kill -9 leaves: a temporary file named after the trace, which the resumed run removes.
echo "half a game" >"$dir/.k.jsonl.gz.zorvel-dead0001"
"$sim" play "${run[@]}" --trace "$dir/k.jsonl.gz" --resume | grep -v '^speed: ' >"$dir/resumed.txt"
cmp "$dir/whole.jsonl.gz" "$dir/k.jsonl.gz" || fail "the resumed trace differs from the uninterrupted one"
diff "$dir/whole.txt" "$dir/resumed.txt" || fail "the resumed summary differs"
[[ ! -e "$dir/.k.jsonl.gz.zorvel-dead0001" ]] || fail "the leftover temporary file is still there"

# compare: INT stops it; the traces keep both sides' complete games, and --resume finishes them.
pair=(--seed 4 --games 60 --max-pieces 500 --a-garbage 30 --threads 1)
"$sim" compare "${pair[@]}" --trace-a "$dir/wa.jsonl" --trace-b "$dir/wb.jsonl.gz" >"$dir/whole-compare.txt"
"$sim" compare "${pair[@]}" --trace-a "$dir/a.jsonl" --trace-b "$dir/b.jsonl.gz" >/dev/null 2>"$dir/err" &
rc=0
stop_after_start INT $! a.jsonl || rc=$?
[[ $rc -eq 3 ]] || fail "compare stopped by INT exits $rc, not 3"
grep -q '^zorvel-sim: stopped by SIGINT after [0-9]* of 60 games of A and [0-9]* of B' "$dir/err" ||
  fail "compare does not say it stopped: $(cat "$dir/err")"
"$sim" compare "${pair[@]}" --trace-a "$dir/a.jsonl" --trace-b "$dir/b.jsonl.gz" --resume >"$dir/resumed-compare.txt"
cmp "$dir/wa.jsonl" "$dir/a.jsonl"
cmp "$dir/wb.jsonl.gz" "$dir/b.jsonl.gz"
diff "$dir/whole-compare.txt" "$dir/resumed-compare.txt"

# compare --until-decided, stopped between its batches, resumes to the same tests and traces. The
# test here cannot decide before --max-games (each discordant pair moves it by about 0.1 of the
# 6.9 to either bound), so every batch is played.
sequential=(--until-decided --measure topout --h1 0.45 --alpha 0.001 --beta 0.001 --batch 10
  --max-games 60 --max-pieces 500 --a-garbage 30 --threads 1)
"$sim" compare "${sequential[@]}" --trace-a "$dir/wsa.jsonl" --trace-b "$dir/wsb.jsonl" >"$dir/whole-seq.txt"
"$sim" compare "${sequential[@]}" --trace-a "$dir/sa.jsonl" --trace-b "$dir/sb.jsonl" >/dev/null 2>&1 &
rc=0
stop_after_start TERM $! sa.jsonl || rc=$?
[[ $rc -eq 3 ]] || fail "compare --until-decided stopped by TERM exits $rc, not 3"
"$sim" compare "${sequential[@]}" --trace-a "$dir/sa.jsonl" --trace-b "$dir/sb.jsonl" --resume >"$dir/resumed-seq.txt"
cmp "$dir/wsa.jsonl" "$dir/sa.jsonl"
cmp "$dir/wsb.jsonl" "$dir/sb.jsonl"
diff "$dir/whole-seq.txt" "$dir/resumed-seq.txt"

# A trace of another run is not resumed.
if "$sim" play --seed 4 --games 100 --max-pieces 500 --trace "$dir/k.jsonl.gz" --resume \
  >/dev/null 2>"$dir/err"; then fail "another run's trace was resumed"; fi
grep -q 'cannot resume .*k.jsonl.gz: it is the trace of another run (seed 3 and 4)' "$dir/err" ||
  fail "$(cat "$dir/err")"
cmp "$dir/whole.jsonl.gz" "$dir/k.jsonl.gz"
echo "stopped runs keep their complete games and resume to the uninterrupted result"
