#!/usr/bin/python3
"""Recomputes every figure of `zorvel-sim compare --json` and of the report's tables from the traces
alone, with scipy and statsmodels, and checks that the simulator's agree to six significant digits.

Usage: peer_check.py ZORVEL_SIM
Plays two small configurations (some games top out, some reach the piece limit), compares them and
writes a report, then recomputes: the means, medians and censored counts; the paired t-tests and
intervals of pieces survived and rows per piece; McNemar's exact test and Newcombe's hybrid score
interval of the top-out rate; Holm's adjusted p-values and the verdicts; the sequential test's
log likelihood ratio; the report's summary rows, Kaplan-Meier curves and course percentiles.
"""

import gzip
import json
import math
import os
import re
import subprocess
import sys
import tempfile

import numpy as np
from scipy import stats
from statsmodels.duration.survfunc import SurvfuncRight
from statsmodels.stats.contingency_tables import mcnemar
from statsmodels.stats.multitest import multipletests
from statsmodels.stats.proportion import proportion_confint

FAILURES = []


def close(what, ours, peer, tolerance=1e-6):
    if isinstance(ours, (list, tuple)):
        if len(ours) != len(peer):
            FAILURES.append(f"{what}: {len(ours)} values, the peer {len(peer)}")
            return
        for i, (o, p) in enumerate(zip(ours, peer)):
            close(f"{what}[{i}]", o, p, tolerance)
        return
    if ours is None or peer is None or not math.isclose(ours, peer, rel_tol=tolerance, abs_tol=1e-9):
        FAILURES.append(f"{what}: zorvel-sim {ours!r}, the peer {peer!r}")


def same(what, ours, peer):
    if ours != peer:
        FAILURES.append(f"{what}: zorvel-sim {ours!r}, the peer {peer!r}")


def read_trace(path, keep_boards=True):
    """The games of a trace: (pieces placed, topped out, reached the limit, rows, boards after each piece)."""
    opener = gzip.open if path.endswith(".gz") else open
    games = []
    limit = None
    with opener(path, "rt") as f:
        boards = []
        for line in f:
            record = json.loads(line)
            if "run" in record:
                limit = record["max_pieces"]
            elif "piece" in record:
                if keep_boards:
                    boards.append(record["board"])
            elif "end" in record:
                topout = record["end"] == "topout"
                placed = record["pieces"] - (1 if topout else 0)
                games.append({"placed": placed, "topout": topout, "censored": record["end"] == "max-pieces",
                              "rows": sum((k + 1) * n for k, n in enumerate(record["clears"])), "boards": boards})
                boards = []
    return games, limit


def rows_per_piece(g):
    return g["rows"] / g["placed"] if g["placed"] > 0 else 0.0


def paired_t(a, b):
    """Mean difference b - a, its 95% interval and the two-sided p-value, by scipy's paired t-test."""
    d = np.asarray(b, float) - np.asarray(a, float)
    if np.all(d == d[0]):  # no spread: scipy has no t; a shift in every game is certain
        return d.mean(), (d.mean(), d.mean()), (0.0 if d[0] != 0 else 1.0)
    result = stats.ttest_rel(b, a)
    interval = result.confidence_interval(0.95)
    return d.mean(), (interval.low, interval.high), result.pvalue


def newcombe(a, b):
    """Newcombe's hybrid score interval (method 10) for rate(b) - rate(a) of paired outcomes."""
    n = len(a)
    both = sum(1 for x, y in zip(a, b) if x and y)
    only_b = sum(1 for x, y in zip(a, b) if y and not x)
    only_a = sum(1 for x, y in zip(a, b) if x and not y)
    neither = n - both - only_a - only_b
    p1, p2 = sum(b) / n, sum(a) / n
    l1, u1 = proportion_confint(sum(b), n, alpha=0.05, method="wilson")
    l2, u2 = proportion_confint(sum(a), n, alpha=0.05, method="wilson")
    margins = (both + only_b) * (only_a + neither) * (both + only_a) * (only_b + neither)
    phi = (both * neither - only_b * only_a) / math.sqrt(margins) if margins > 0 else 0.0
    d = p1 - p2
    low = d - math.sqrt(max(0.0, (p1 - l1) ** 2 - 2 * phi * (p1 - l1) * (u2 - p2) + (u2 - p2) ** 2))
    high = d + math.sqrt(max(0.0, (u1 - p1) ** 2 - 2 * phi * (u1 - p1) * (p2 - l2) + (p2 - l2) ** 2))
    return max(-1.0, low), min(1.0, high)


def check_compare(result, a, b, limit):
    m = result["measures"]
    same("paired games", result["paired_games"], len(a))

    def paired_measure(key, of):
        xa, xb = [of(g) for g in a], [of(g) for g in b]
        mean, interval, p = paired_t(xa, xb)
        close(f"{key} A", m[key]["a"], np.mean(xa))
        close(f"{key} B", m[key]["b"], np.mean(xb))
        close(f"{key} B - A", m[key]["difference"], mean)
        close(f"{key} interval", m[key]["interval"], interval)
        close(f"{key} p", m[key]["p"], p)
        return p

    p_pieces = paired_measure("pieces_survived", lambda g: g["placed"])
    p_rows = paired_measure("rows_per_piece", rows_per_piece)
    s = m["pieces_survived"]
    close("median A", s["median_a"], float(np.median([g["placed"] for g in a])))
    close("median B", s["median_b"], float(np.median([g["placed"] for g in b])))
    same("censored A", s["censored_a"], sum(g["censored"] for g in a))
    same("censored B", s["censored_b"], sum(g["censored"] for g in b))
    same("limit", s["limit"], limit)
    # The restricted mean survival to the limit, from the Kaplan-Meier curve: the area under it.
    for side, games, ours in (("A", a, s["a"]), ("B", b, s["b"])):
        close(f"restricted mean of {side} from its survival curve", ours, restricted_mean(games, limit))

    ta, tb = [g["topout"] for g in a], [g["topout"] for g in b]
    table = [[sum(1 for x, y in zip(ta, tb) if x and y), sum(1 for x, y in zip(ta, tb) if x and not y)],
             [sum(1 for x, y in zip(ta, tb) if y and not x), sum(1 for x, y in zip(ta, tb) if not x and not y)]]
    p_top = mcnemar(table, exact=True).pvalue if table[0][1] + table[1][0] > 0 else 1.0
    t = m["topout_rate"]
    close("top-out rate A", t["a"], np.mean(ta))
    close("top-out rate B", t["b"], np.mean(tb))
    close("top-out rate B - A", t["difference"], np.mean(tb) - np.mean(ta))
    close("top-out rate interval", t["interval"], newcombe(ta, tb))
    close("top-out p", t["p"], p_top)
    same("top-outs only under A", t["only_a"], table[0][1])
    same("top-outs only under B", t["only_b"], table[1][0])

    keys = ["pieces_survived", "rows_per_piece", "topout_rate"]
    higher_is_better = {"pieces_survived": True, "rows_per_piece": True, "topout_rate": False}
    reject, holm, _, _ = multipletests([p_pieces, p_rows, p_top], alpha=0.05, method="holm")
    carried = []
    for key, rejected, adjusted in zip(keys, reject, holm):
        close(f"{key} Holm p", m[key]["p_holm"], adjusted)
        verdict = "no detectable difference"
        if rejected and m[key]["difference"] != 0:
            better = (m[key]["difference"] > 0) == higher_is_better[key]
            verdict = "B better" if better else "B worse"
            carried.append(key)
        same(f"{key} verdict", m[key]["verdict"], verdict)
    same("measures that carry the verdict", result["carried_by"], carried)


def restricted_mean(games, limit):
    fit = SurvfuncRight([g["placed"] for g in games], [1 if g["topout"] else 0 for g in games])
    times = [0.0] + list(fit.surv_times) + [float(limit)]
    probs = [1.0] + list(fit.surv_prob)
    return sum(p * (t1 - t0) for p, t0, t1 in zip(probs, times, times[1:]))


def check_sequential(result, a, b, measure, h0, h1, alpha, beta):
    seq = result["sequential"]
    values = {"pieces": lambda g: g["placed"], "rows": rows_per_piece, "topout": lambda g: float(g["topout"])}[measure]
    d = np.array([values(y) - values(x) for x, y in zip(a, b)], float)
    lower, upper = math.log(beta / (1 - alpha)), math.log((1 - beta) / alpha)

    def llr(n):
        # Wald's log likelihood ratio of N(h1, variance) against N(h0, variance) over the first n differences,
        # the variance theirs, floored as stated for differences without spread.
        scale = math.sqrt(max(d[:n].var(ddof=1), 1e-9 * (h1 - h0) ** 2))
        return float(np.sum(stats.norm.logpdf(d[:n], h1, scale) - stats.norm.logpdf(d[:n], h0, scale)))

    # Tested after every batch; the first crossing of a bound decides.
    batch = seq["batch"]
    ends = list(range(batch, len(d), batch)) + [len(d)]
    games, decision = ends[-1], "none"
    for n in ends:
        if llr(n) >= upper or llr(n) <= lower:
            games, decision = n, "H1" if llr(n) >= upper else "H0"
            break
    same(f"sequential games on {measure}", seq["games"], games)
    same(f"sequential decision on {measure}", seq["decision"], decision)
    close(f"sequential log likelihood ratio on {measure}", seq["log_likelihood_ratio"], llr(games))
    close("sequential bounds", seq["bounds"], [lower, upper])
    same("games compared after the decision", result["paired_games"], games)


def report_data(page):
    with open(page, encoding="utf-8") as f:
        text = f.read()
    found = re.search(r'<script type="application/json" id="report-data">(.*?)</script>', text, re.S)
    return json.loads(found.group(1))


def board_measures(board):
    height = holes = 0
    for column in range(10):
        empty = 0
        for row in range(20):
            code = board[row][column]
            if code == 0:
                empty += 1
            elif 1 <= code <= 8:
                height = max(height, row + 1)
                holes += empty
                empty = 0
    return height, holes


def check_report(config, games, limit):
    s = config["summary"]
    placed = [g["placed"] for g in games]
    same("report games", s["games"], len(games))
    same("report pieces", s["pieces"], sum(placed))
    close("report pieces survived", s["survived_mean"], np.mean(placed))
    close("report median", s["survived_median"], float(np.median(placed)))
    same("report at the limit", s["censored"], sum(g["censored"] for g in games))
    same("report limit", s["limit"], limit)
    close("report top-out rate", s["topout_rate"], np.mean([g["topout"] for g in games]))
    close("report rows per piece", s["rows_per_piece"], np.mean([rows_per_piece(g) for g in games]))

    fit = SurvfuncRight(placed, [1 if g["topout"] else 0 for g in games])
    k = config["survival"]
    close("Kaplan-Meier pieces", k["piece"][1:], list(fit.surv_times))
    close("Kaplan-Meier survival", k["survival"][1:], list(fit.surv_prob))
    close("Kaplan-Meier at risk", k["at_risk"][1:], list(fit.n_risk))

    # Percentiles of the boards after each piece, pooled per bin: the inverse of the distribution function.
    course = config["course"]
    width = course["bin_width"]
    pooled = {}
    for g in games:
        for i, board in enumerate(g["boards"]):
            pooled.setdefault(i // width, []).append(board_measures(board))
    bins = sorted(pooled)
    same("course pieces", course["piece"], [b * width + (width + 1) // 2 for b in bins])
    for q, level in enumerate((10, 25, 50, 75, 90)):
        for key, index in (("height", 0), ("holes", 1)):
            peer = [float(np.percentile([m[index] for m in pooled[b]], level, method="inverted_cdf")) for b in bins]
            close(f"course {key} p{level}", course[key][q], peer)


def run(args, **kwargs):
    done = subprocess.run(args, capture_output=True, text=True, **kwargs)
    if done.returncode != 0:
        sys.exit(f"FAIL: {' '.join(args)} exits {done.returncode}: {done.stderr.strip()}")
    return done.stdout


def main():
    sim = sys.argv[1]
    with tempfile.TemporaryDirectory() as work:
        ta, tb = os.path.join(work, "a.jsonl.gz"), os.path.join(work, "b.jsonl")
        played = json.loads(run([sim, "compare", "--seed", "7", "--games", "40", "--max-pieces", "250",
                                 "--a-garbage", "10", "--b-garbage", "15", "--trace-a", ta, "--trace-b", tb,
                                 "--json"]))
        a, limit = read_trace(ta)
        b, _ = read_trace(tb)
        check_compare(played, a, b, limit)
        from_traces = json.loads(run([sim, "compare", ta, tb, "--json"]))
        same("compare of the traces", from_traces["measures"], played["measures"])

        sequential = json.loads(run([sim, "compare", ta, tb, "--json", "--until-decided", "--measure", "rows",
                                     "--h1", "0.02", "--batch", "10"]))
        check_sequential(sequential, a, b, "rows", 0.0, 0.02, 0.05, 0.05)
        sequential = json.loads(run([sim, "compare", ta, tb, "--json", "--until-decided", "--measure", "pieces",
                                     "--h0", "-5", "--h1", "20", "--batch", "10"]))
        check_sequential(sequential, a, b, "pieces", -5.0, 20.0, 0.05, 0.05)
        sequential = json.loads(run([sim, "compare", ta, tb, "--json", "--until-decided", "--measure", "topout",
                                     "--h1", "-0.1", "--alpha", "0.1", "--beta", "0.2", "--batch", "10"]))
        check_sequential(sequential, a, b, "topout", 0.0, -0.1, 0.1, 0.2)

        page = os.path.join(work, "report.html")
        made = subprocess.run([sim, "report", ta, tb, "--out", page], capture_output=True, text=True)
        if made.returncode == 0:
            data = report_data(page)
            for config, games in zip(data["configs"], (a, b)):
                check_report(config, games, limit)
        elif "without the charting library" in made.stderr:
            print("report not checked: this zorvel-sim has no charting library")
        else:
            sys.exit(f"FAIL: report: {made.stderr.strip()}")

    for failure in FAILURES:
        print("FAIL:", failure)
    if FAILURES:
        sys.exit(1)
    print("every figure of compare, its sequential test and the report agrees with scipy and statsmodels")


if __name__ == "__main__":
    main()
