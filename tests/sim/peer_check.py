#!/usr/bin/python3
"""Recomputes every figure of `zorvel-sim compare --json` and of the report's tables from the traces
alone, with scipy and statsmodels, and checks that the simulator's agree to six significant digits.

Usage: peer_check.py ZORVEL_SIM
Plays two small configurations (some games top out, some reach the piece limit), compares them and
writes a report, then recomputes: the means, Kaplan-Meier medians and censored counts; the paired
t-tests and intervals of pieces survived and zorvel rate; McNemar's exact test and the
Clopper-Pearson interval given the discordant games of the top-out rate; Bonferroni's adjusted
p-values, intervals at the same level and the verdicts; rows per piece as described; the sequential
tests' decisions and log likelihood ratios, look by look; the report's summary rows, Kaplan-Meier
curves and course percentiles.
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
                rows = sum((k + 1) * n for k, n in enumerate(record["clears"]))
                games.append({"placed": placed, "topout": topout, "censored": record["end"] == "max-pieces",
                              "rows": rows, "rate": 100 * record["clears"][3] / placed if placed > 0 else None,
                              "boards": boards})
                boards = []
    return games, limit


def rows_per_piece(g):
    return g["rows"] / g["placed"] if g["placed"] > 0 else 0.0


EACH = 1 - 0.05 / 3  # Bonferroni over the three verdict measures


def paired_t(a, b, confidence=0.95):
    """Mean difference b - a, its interval and the two-sided p-value, by scipy's paired t-test."""
    d = np.asarray(b, float) - np.asarray(a, float)
    if np.all(d == d[0]):  # no spread: scipy has no t; a shift in every game is certain
        return d.mean(), (d.mean(), d.mean()), (0.0 if d[0] != 0 else 1.0)
    result = stats.ttest_rel(b, a)
    interval = result.confidence_interval(confidence)
    return d.mean(), (interval.low, interval.high), result.pvalue


def km_median(games):
    """The Kaplan-Meier median: the first time the curve is at or below one half, else "not reached"."""
    fit = SurvfuncRight([g["placed"] for g in games], [1 if g["topout"] else 0 for g in games])
    for time, survival in zip(fit.surv_times, fit.surv_prob):
        if survival <= 0.5 + 1e-12:
            return float(time)
    return "not reached"


def check_compare(result, a, b, limit, sequential=False):
    m = result["measures"]
    same("paired games", result["paired_games"], len(a))

    def paired_measure(key, xa, xb):
        mean, interval, p = paired_t(xa, xb, EACH)
        close(f"{key} A", m[key]["a"], np.mean(xa))
        close(f"{key} B", m[key]["b"], np.mean(xb))
        close(f"{key} B - A", m[key]["difference"], mean)
        if not sequential:
            close(f"{key} interval", m[key]["interval"], interval)
            close(f"{key} p", m[key]["p"], p)
        return p

    p_pieces = paired_measure("pieces_survived", [g["placed"] for g in a], [g["placed"] for g in b])
    both = [(x, y) for x, y in zip(a, b) if x["rate"] is not None and y["rate"] is not None]
    p_shares = paired_measure("zorvel_rate", [x["rate"] for x, _ in both], [y["rate"] for _, y in both])
    same("zorvel rate pairs", m["zorvel_rate"]["pairs"], len(both))
    s = m["pieces_survived"]
    same("median A", s["median_a"], km_median(a))
    same("median B", s["median_b"], km_median(b))
    same("censored A", s["censored_a"], sum(g["censored"] for g in a))
    same("censored B", s["censored_b"], sum(g["censored"] for g in b))
    same("limit", s["limit"], limit)
    # The restricted mean survival to the limit, from the Kaplan-Meier curve: the area under it.
    for side, games, ours in (("A", a, s["a"]), ("B", b, s["b"])):
        close(f"restricted mean of {side} from its survival curve", ours, restricted_mean(games, limit))
    rows = result["described"]["rows_per_piece"]
    close("rows per piece A", rows["a"], np.mean([rows_per_piece(g) for g in a]))
    close("rows per piece B", rows["b"], np.mean([rows_per_piece(g) for g in b]))

    ta, tb = [g["topout"] for g in a], [g["topout"] for g in b]
    table = [[sum(1 for x, y in zip(ta, tb) if x and y), sum(1 for x, y in zip(ta, tb) if x and not y)],
             [sum(1 for x, y in zip(ta, tb) if y and not x), sum(1 for x, y in zip(ta, tb) if not x and not y)]]
    discordant = table[0][1] + table[1][0]
    p_top = mcnemar(table, exact=True).pvalue if discordant > 0 else 1.0
    t = m["topout_rate"]
    close("top-out rate A", t["a"], np.mean(ta))
    close("top-out rate B", t["b"], np.mean(tb))
    close("top-out rate B - A", t["difference"], np.mean(tb) - np.mean(ta))
    same("top-outs only under A", t["only_a"], table[0][1])
    same("top-outs only under B", t["only_b"], table[1][0])
    if sequential:
        return
    if discordant > 0:
        ci = stats.binomtest(table[1][0], discordant).proportion_ci(EACH, method="exact")
        share = discordant / len(a)
        close("top-out rate interval", t["interval"], (share * (2 * ci.low - 1), share * (2 * ci.high - 1)))
    else:
        close("top-out rate interval", t["interval"], (0.0, 0.0))
    close("top-out p", t["p"], p_top)

    keys = ["pieces_survived", "zorvel_rate", "topout_rate"]
    higher_is_better = {"pieces_survived": True, "zorvel_rate": True, "topout_rate": False}
    reject, adjusted, _, _ = multipletests([p_pieces, p_shares, p_top], alpha=0.05, method="bonferroni")
    carried = []
    for key, rejected, p_adjusted in zip(keys, reject, adjusted):
        close(f"{key} adjusted p", m[key]["p_adjusted"], p_adjusted)
        low, high = m[key]["interval"]
        verdict = "no detectable difference"
        if rejected and m[key]["difference"] != 0:
            better = (m[key]["difference"] > 0) == higher_is_better[key]
            verdict = "B better" if better else "B worse"
            carried.append(key)
        same(f"{key} verdict", m[key]["verdict"], verdict)
        same(f"{key} interval leaves out 0 exactly with a verdict", low > 0 or high < 0, verdict != "no detectable difference")
    same("measures that carry the verdict", result["carried_by"], carried)


def restricted_mean(games, limit):
    fit = SurvfuncRight([g["placed"] for g in games], [1 if g["topout"] else 0 for g in games])
    times = [0.0] + list(fit.surv_times) + [float(limit)]
    probs = [1.0] + list(fit.surv_prob)
    return sum(p * (t1 - t0) for p, t0, t1 in zip(probs, times, times[1:]))


def check_sequential(result, a, b, measure, h0, h1, alpha, beta):
    """Two one-sided Wald tests, each toward its alternative at alpha / 2 and beta, looked at after every
    batch: top-out by the binomial likelihood of the discordant pairs, a measure by the normal likelihood
    with each hypothesis' maximum likelihood variance, from 20 pairs on."""
    seq = result["sequential"]
    lower, upper = math.log(beta / (1 - alpha / 2)), math.log((1 - beta) / (alpha / 2))
    alternatives = [max(h1, 2 * h0 - h1), min(h1, 2 * h0 - h1)]

    def ratios(n):
        if measure == "topout":
            pairs = [(x["topout"], y["topout"]) for x, y in zip(a[:n], b[:n]) if x["topout"] != y["topout"]]
            hits = sum(1 for _, y in pairs if y)
            return len(pairs), [float(stats.binom.logpmf(hits, len(pairs), h) - stats.binom.logpmf(hits, len(pairs), h0))
                                for h in alternatives]
        key = {"pieces": "placed", "zorvels": "rate"}[measure]
        d = np.array([y[key] - x[key] for x, y in zip(a[:n], b[:n]) if x[key] is not None and y[key] is not None])
        if len(d) < 20:
            return len(d), None
        out = []
        for h in alternatives:
            s0, s1 = np.mean((d - h0) ** 2), np.mean((d - h) ** 2)
            out.append(float(np.sum(stats.norm.logpdf(d, h, math.sqrt(s1)) - stats.norm.logpdf(d, h0, math.sqrt(s0)))))
        return len(d), out

    batch = seq["batch"]
    ends = list(range(batch, len(a), batch)) + [len(a)]
    settled, last, decision, games, used = [False, False], [0.0, 0.0], "none", ends[-1], 0
    for n in ends:
        used, now = ratios(n)
        games = n
        if now is None:
            continue
        for side in (0, 1):
            if settled[side]:
                continue
            last[side] = now[side]
            if now[side] >= upper:
                decision = ("above", "below")[side]
                break
            settled[side] = now[side] <= lower
        if decision != "none":
            break
        if all(settled):
            decision = "h0"
            break
    same(f"sequential games on {measure}", seq["games"], games)
    same(f"sequential pairs used on {measure}", seq["used"], used)
    same(f"sequential decision on {measure}", seq["decision"], decision)
    close(f"sequential log likelihood ratios on {measure}", seq["log_likelihood_ratios"], last)
    close("sequential bounds", seq["bounds"], [lower, upper])
    same("games compared after the decision", result["paired_games"], games)
    # After a sequential stop the fixed-sample p-values and intervals are not shown.
    same("no fixed-sample p after a sequential stop", "p" in result["measures"]["pieces_survived"], False)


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
    same("report median", s["survived_median"], km_median(games))
    same("report at the limit", s["censored"], sum(g["censored"] for g in games))
    same("report limit", s["limit"], limit)
    close("report top-out rate", s["topout_rate"], np.mean([g["topout"] for g in games]))
    close("report rows per piece", s["rows_per_piece"], np.mean([rows_per_piece(g) for g in games]))
    shares = [g["rate"] for g in games if g["rate"] is not None]
    close("report zorvel rate", s["zorvel_rate"], np.mean(shares))
    same("report games with a zorvel rate", s["zorvel_rate_games"], len(shares))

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

        for measure, h0, h1, alpha, beta, batch in (("zorvels", 0.0, 0.5, 0.05, 0.05, 10),
                                                    ("pieces", -5.0, 20.0, 0.05, 0.05, 10),
                                                    ("topout", 0.5, 0.3, 0.1, 0.2, 5)):
            sequential = json.loads(run([sim, "compare", ta, tb, "--json", "--until-decided", "--measure", measure,
                                         "--h0", str(h0), "--h1", str(h1), "--alpha", str(alpha), "--beta", str(beta),
                                         "--batch", str(batch)]))
            check_sequential(sequential, a, b, measure, h0, h1, alpha, beta)
            n = sequential["paired_games"]
            check_compare(sequential, a[:n], b[:n], limit, sequential=True)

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
