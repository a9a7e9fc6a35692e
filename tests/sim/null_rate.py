#!/usr/bin/python3
"""How often compare's overall verdict calls a difference between two samples of ONE configuration.

Usage: null_rate.py ZORVEL_SIM [GAMES [MAX_PIECES [GARBAGE [COMPARISONS]]]]
Plays a pool of games of one configuration (default 1200 games of at most 300 pieces, garbage every
10 pieces), then draws many comparisons of 60 games against 60 others from it and judges each with
the statistics of compare (the peer's recomputation, which peer_check.py holds to compare's own
figures): paired t-tests for pieces survived and zorvel rate, McNemar's exact test for the top-out
rate, Bonferroni's method over the three at 5%. A measurement, not a test: it takes minutes.
"""

import os
import random
import subprocess
import sys
import tempfile

from statsmodels.stats.contingency_tables import mcnemar
from statsmodels.stats.multitest import multipletests

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from peer_check import paired_t, read_trace  # noqa: E402


def different(a, b):
    p_pieces = paired_t([g["placed"] for g in a], [g["placed"] for g in b])[2]
    both = [(x, y) for x, y in zip(a, b) if x["rate"] is not None and y["rate"] is not None]
    p_shares = paired_t([x["rate"] for x, _ in both], [y["rate"] for _, y in both])[2]
    only_a = sum(1 for x, y in zip(a, b) if x["topout"] and not y["topout"])
    only_b = sum(1 for x, y in zip(a, b) if y["topout"] and not x["topout"])
    p_top = mcnemar([[0, only_a], [only_b, 0]], exact=True).pvalue if only_a + only_b > 0 else 1.0
    return any(multipletests([p_pieces, p_shares, p_top], alpha=0.05, method="bonferroni")[0])


def main():
    sim = sys.argv[1]
    settings = [1200, 300, 10, 2000]
    for i, value in enumerate(sys.argv[2:6]):
        settings[i] = int(value)
    games, limit, garbage, comparisons = settings
    with tempfile.TemporaryDirectory() as work:
        trace = os.path.join(work, "pool.jsonl.gz")
        subprocess.run([sim, "play", "--seed", "11", "--games", str(games), "--max-pieces", str(limit),
                        "--garbage", str(garbage), "--trace", trace], check=True, stdout=subprocess.DEVNULL)
        pool, _ = read_trace(trace, keep_boards=False)
    draw = random.Random(20)
    called = 0
    for _ in range(comparisons):
        sample = draw.sample(pool, 120)
        called += different(sample[:60], sample[60:])
    censored = sum(g["censored"] for g in pool)
    print(f"{games} games of at most {limit} pieces, garbage {garbage} ({censored} at the limit): "
          f"{called} of {comparisons} comparisons of 60 against 60 called a difference ({100 * called / comparisons:.1f}%)")


if __name__ == "__main__":
    main()
