/*
 * Renders a comparison of two sides' paired game results as text or as ordered JSON, and renders a
 * sequential test's state and verdict. CompareText and CompareJson both take their statistics from
 * Compare. When a SequentialRun is given, they drop the fixed-sample intervals, p-values and
 * per-measure verdicts and use the sequential decision as the verdict instead. The callers print
 * SequentialText or SequentialJson ahead of the comparison to describe the test itself. All of
 * these share SequentialVerdict, so the verdict wording is the same in every output.
 */
#include <cstdio>

#include "tools/sim/sim_compare_parts.h"
#include "tools/sim/sim_summary.h"

namespace zorvel::sim {
namespace {

using Json = nlohmann::ordered_json;

// Formats with a fixed number of decimals; `sign` adds a leading + to positive values so
// differences read as B - A, e.g. Number(1, 2.345, true) gives "+2.3".
std::string Number(int digits, double value, bool sign = false) {
  char text[64];
  std::snprintf(text, sizeof text, sign ? "%+.*f" : "%.*f", digits, value);
  return text;
}

// A Kaplan-Meier median that was never reached is shown as kNotReached instead of a number;
// MedianJson does the same in JSON, putting that string where a number would be.
std::string Median(const std::optional<double>& median) {
  return median.has_value() ? Number(1, *median) : std::string(kNotReached);
}

Json MedianJson(const std::optional<double>& median) {
  return median.has_value() ? Json(*median) : Json(kNotReached);
}

// Every game's result in order, for the results_a and results_b arrays.
Json Results(const std::vector<GameResult>& results) {
  Json list = Json::array();
  for (const GameResult& r : results) list.push_back(ResultJson(r));
  return list;
}

// The sequential test's measure as the output names it, and its hypotheses' values.
const VerdictMeasure& TestedMeasure(const SequentialRun& s) {
  // A top-out test is named by the top-out row whatever its game measure; otherwise only the
  // zorvel rate maps to its own row, and any other measure is shown as pieces.
  if (s.Test.Measure().TopOut) return VerdictMeasureOf(kTopOut);
  return VerdictMeasureOf(s.Test.Measure().Measure == GameMeasureId::ZorvelRate ? kZorvels : kPieces);
}

// Three significant digits, scaled to percent: 0.05 gives "5%", 0.025 gives "2.5%".
std::string Percent(double rate) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3g%%", rate * 100);
  return text;
}

}  // namespace

// Continue means undecided, with a note when the games ran out; H0 means no difference of the
// stated size; Above or Below becomes better or worse for B.
std::string SequentialVerdict(const SequentialRun& s) {
  const VerdictMeasure& m = TestedMeasure(s);
  const SequentialDecision decision = s.Test.State().Decision;
  if (decision == SequentialDecision::Continue)
    return std::string("not decided") + (s.Exhausted ? ": the games ran out" : "");
  if (decision == SequentialDecision::H0)
    return "no difference of the stated size in " + std::string(m.Name) + " (H0)";
  // Above H0: B's mean is higher, or for top-out B is the one that tops out more.
  const bool higher = decision == SequentialDecision::Above;
  // For top-out, a higher share of B among the one-sided top-outs is worse, so Above reads as
  // worse. For the other measures HigherIsBetter sets the direction, e.g. Above on a measure where
  // higher is better reads "B better in ...".
  const bool better = s.Test.Measure().TopOut ? !higher : higher == m.HigherIsBetter;
  return (better ? "B better in " : "B worse in ") + std::string(m.Name);
}

// Writes the hypotheses, how often the test looked, its error rates, the decision and the raw log
// likelihood ratios, and ends with the note that the figures which follow only describe the games.
std::string SequentialText(const SequentialRun& s) {
  const VerdictMeasure& m = TestedMeasure(s);
  const SequentialSetup& setup = s.Test.Setup();
  const SequentialState& state = s.Test.State();
  const bool topOut = s.Test.Measure().TopOut;
  // Top-out hypotheses are shares between 0 and 1, so they take three decimals whatever the
  // measure's own digits.
  const int digits = topOut ? 3 : m.Digits;
  std::string text = "sequential test on " + std::string(m.Name) + ": ";
  if (topOut) {
    text += "of the games that topped out under one side only, the share in which that side was B: H0 " +
            Number(3, setup.H0) + " against " + Number(3, s.Test.Below()) + " and " +
            Number(3, s.Test.Above()) + " (exact binomial SPRT)\n";
  } else {
    // The normal test's hypotheses are differences B - A and are printed signed; the top-out ones
    // above are plain shares.
    text += "H0 B - A = " + Number(digits, setup.H0, true) + " against " +
            Number(digits, s.Test.Below(), true) + " and " + Number(digits, s.Test.Above(), true) +
            " (generalised SPRT on the paired differences, normal with the variance estimated under each "
            "hypothesis, from " +
            std::to_string(kSequentialMinimum) + " pairs on)\n";
  }
  text += "looked at every " + std::to_string(s.Batch) + " games; alpha " + Percent(setup.Alpha) +
          " (a difference called when there is none, both ways together), beta " + Percent(setup.Beta) +
          " (a difference of either stated size missed)\n";
  // Games counts every game looked at; Used counts only those the test could use, which for
  // top-out are the games that topped out under one side only.
  text += "decision after " + std::to_string(state.Games) + " games (" + std::to_string(state.Used) +
          (topOut ? " that topped out under one side only" : " pairs used") + "): " + SequentialVerdict(s) +
          "\n";
  char line[240];
  // Ratio[0] is shown against the Above alternative and Ratio[1] against Below. Settled marks the
  // side on which H0 was already reached, and Lower and Upper are the bounds both ratios are held
  // to.
  std::snprintf(line, sizeof line,
                "  log likelihood ratios %.3f toward %s%s and %.3f toward %s%s; bounds %.3f and %.3f\n",
                state.Ratio[0], Number(digits, s.Test.Above(), !topOut).c_str(),
                state.Settled[0] ? " (H0 decided there)" : "", state.Ratio[1],
                Number(digits, s.Test.Below(), !topOut).c_str(),
                state.Settled[1] ? " (H0 decided there)" : "", state.Lower, state.Upper);
  text += line;
  // The error-rate guarantee is stated only once the test has stopped on a decision.
  if (state.Decision != SequentialDecision::Continue)
    text += "  such a decision calls a difference that is not there at most " + Percent(setup.Alpha) +
            " of the time and misses one of the stated size at most " + Percent(setup.Beta) + "\n";
  text +=
      "the figures below describe the games played: after a sequential stop fixed-sample intervals and "
      "p-values do not hold their levels, so none is shown, and the decision above is the verdict\n";
  return text;
}

// The same state as SequentialText, as the "sequential" object: the setup first, then the test's
// state, then the method text.
Json SequentialJson(const SequentialRun& s) {
  const SequentialSetup& setup = s.Test.Setup();
  const SequentialState& state = s.Test.State();
  const bool topOut = s.Test.Measure().TopOut;
  Json json{{"measure", TestedMeasure(s).Key},
            {"h0", setup.H0},
            {"h1", setup.H1},
            {"alternatives", {s.Test.Above(), s.Test.Below()}},
            {"alpha", setup.Alpha},
            {"beta", setup.Beta},
            {"batch", s.Batch}};
  // Only the normal test waits for a minimum number of pairs, so the field is left out for
  // top-out.
  if (!topOut) json["minimum_pairs"] = kSequentialMinimum;
  json.update(Json{{"games", state.Games},
                   {"used", state.Used},
                   {"log_likelihood_ratios", {state.Ratio[0], state.Ratio[1]}},
                   {"settled", {state.Settled[0], state.Settled[1]}},
                   {"bounds", {state.Lower, state.Upper}},
                   {"decision", SequentialDecisionKey(state.Decision)},
                   {"exhausted", s.Exhausted},
                   {"verdict", SequentialVerdict(s)}});
  json["method"] =
      topOut
          ? "two one-sided Wald SPRTs, exact binomial, on the share of the games that topped out under one "
            "side only in which that side was B, each toward its alternative at alpha / 2 and beta; looked "
            "at after every batch"
          : "two one-sided generalised SPRTs on the paired differences B - A, normal with the maximum "
            "likelihood variance under each hypothesis, each toward its alternative at alpha / 2 and beta; "
            "looked at after every batch from the minimum of pairs on";
  return json;
}

// Builds a header, one row per verdict measure in VerdictIndex order, then the censoring counts,
// medians, zorvel pair count, top-outs, rows per piece, the methods and the verdict.
std::string CompareText(const std::vector<GameResult>& a, const std::vector<GameResult>& b,
                        std::int32_t limit, const SequentialRun* sequential) {
  const Comparison c = Compare(a, b, limit);
  // Fixed-sample intervals, p-values and per-measure verdicts are shown only when there is no
  // sequential run.
  const bool tested = sequential == nullptr;
  char line[240];
  std::string text;
  if (tested) {
    // The header states the per-interval level, e.g. 98.3% for 1 - 0.05 / 3, so the reader sees
    // the Bonferroni split.
    std::snprintf(line, sizeof line,
                  "differences are B - A over the same games; intervals %.1f%% each and p adjusted by "
                  "Bonferroni over the three measures\n\n",
                  kEachConfidence * 100);
    text += line;
    char level[32];
    std::snprintf(level, sizeof level, "%.1f%% interval", kEachConfidence * 100);
    std::snprintf(line, sizeof line, "%-16s %10s %10s %10s  %-22s %8s %8s  %s\n", "measure", "A", "B",
                  "B - A", level, "p", "adjusted", "verdict");
  } else {
    text += "differences are B - A over the same games\n\n";
    std::snprintf(line, sizeof line, "%-16s %10s %10s %10s\n", "measure", "A", "B", "B - A");
  }
  text += line;
  for (int m = 0; m < kVerdictCount; ++m) {
    const VerdictMeasure& measure = VerdictMeasureOf(m);
    const std::string name(measure.Name);
    const int digits = measure.Digits;
    // Under a sequential stop each row keeps only the two estimates and their difference.
    if (!tested) {
      std::snprintf(line, sizeof line, "%-16s %10s %10s %10s\n", name.c_str(), Number(digits, c.A[m]).c_str(),
                    Number(digits, c.B[m]).c_str(), Number(digits, c.Difference[m], true).c_str());
      text += line;
      continue;
    }
    const std::string interval =
        "[" + Number(digits, c.Low[m], true) + ", " + Number(digits, c.High[m], true) + "]";
    std::snprintf(line, sizeof line, "%-16s %10s %10s %10s  %-22s %8s %8s  %s\n", name.c_str(),
                  Number(digits, c.A[m]).c_str(), Number(digits, c.B[m]).c_str(),
                  Number(digits, c.Difference[m], true).c_str(), interval.c_str(), Number(4, c.P[m]).c_str(),
                  Number(4, c.Adjusted[m]).c_str(), VerdictText(c.Judged[m]));
    text += line;
  }
  // Counts the games per side that reached the piece limit without topping out, out of all pairs.
  std::snprintf(line, sizeof line, "\ngames censored at the piece limit of %d: A %lld, B %lld of %lld\n",
                limit, static_cast<long long>(c.CensoredA), static_cast<long long>(c.CensoredB),
                static_cast<long long>(c.Games));
  text += line;
  text += "median pieces survived (Kaplan-Meier): A " + Median(c.MedianA) + ", B " + Median(c.MedianB) + "\n";
  // Count is the number of pairs the zorvel-rate t-test used; it can be fewer than the games when
  // either game of a pair has no rate.
  std::snprintf(line, sizeof line, "zorvel rate over %lld of %lld pairs (both games placed a piece)\n",
                static_cast<long long>(c.Zorvels.Count), static_cast<long long>(c.Games));
  text += line;
  std::snprintf(line, sizeof line, "top-outs: A %lld, B %lld; only under A %lld, only under B %lld\n",
                static_cast<long long>(c.TopOut.CountA), static_cast<long long>(c.TopOut.CountB),
                static_cast<long long>(c.TopOut.OnlyA), static_cast<long long>(c.TopOut.OnlyB));
  text += line;
  // Rows per piece is reported only as means and never tested, so it has no verdict.
  text += "rows per piece, described only: A " + Number(4, c.RowsA) + ", B " + Number(4, c.RowsB) +
          ", B - A " + Number(4, c.RowsB - c.RowsA, true) + "\n";
  // Methods separates its parts with "; ", and each becomes a new indented line. The search
  // resumes at the replaced spot, which the inserted text cannot match again.
  std::string methods = Methods(limit);
  for (std::size_t at = 0; (at = methods.find("; ", at)) != std::string::npos;)
    methods.replace(at, 2, "\n  ");
  text += "methods:\n  " + methods + "\n";
  text += "\nverdict: " + (tested ? OverallVerdict(c) : SequentialVerdict(*sequential)) + "\n";
  return text;
}

// Gives the same statistics as CompareText, as JSON: one object per measure, the descriptive rows
// per piece, the verdict, and the measures the verdict rests on.
Json CompareJson(const std::vector<GameResult>& a, const std::vector<GameResult>& b, std::int32_t limit,
                 const SequentialRun* sequential) {
  const Comparison c = Compare(a, b, limit);
  const bool tested = sequential == nullptr;
  Json measures = Json::object();
  Json carriedBy = Json::array();
  for (int m = 0; m < kVerdictCount; ++m) {
    const std::string key(VerdictMeasureOf(m).Key);
    measures[key] = Json{{"a", c.A[m]}, {"b", c.B[m]}, {"difference", c.Difference[m]}};
    if (!tested) continue;
    measures[key].update(Json{{"interval", {c.Low[m], c.High[m]}},
                              {"p", c.P[m]},
                              {"p_adjusted", c.Adjusted[m]},
                              {"verdict", VerdictText(c.Judged[m])}});
    // carried_by lists each measure whose verdict is Better or Worse, in display order.
    if (c.Judged[m] != Verdict::NoDifference) carriedBy.push_back(key);
  }
  // Under a sequential stop, the tested measure carries the verdict only when the test called a
  // difference; Continue and H0 leave carried_by empty.
  if (!tested && sequential->Test.State().Decision != SequentialDecision::Continue &&
      sequential->Test.State().Decision != SequentialDecision::H0)
    carriedBy.push_back(TestedMeasure(*sequential).Key);
  // The loop above already created the measure objects, so these lines add the survival details to
  // pieces, the pair count to zorvels and the top-out counts to top-out.
  Json& pieces = measures[std::string(VerdictMeasureOf(kPieces).Key)];
  pieces["limit"] = limit;
  pieces["censored_a"] = c.CensoredA;
  pieces["censored_b"] = c.CensoredB;
  pieces["median_a"] = MedianJson(c.MedianA);
  pieces["median_b"] = MedianJson(c.MedianB);
  pieces["definition"] = kPiecesSurvivedDefinition;
  pieces["censored"] = kCensoredDefinition;
  pieces["method"] = "restricted mean survival to the limit; paired t-test, t interval; Kaplan-Meier median";
  Json& zorvels = measures[std::string(VerdictMeasureOf(kZorvels).Key)];
  zorvels["pairs"] = c.Zorvels.Count;
  zorvels["definition"] = kZorvelRateDefinition;
  zorvels["method"] =
      "mean of per-game shares over the pairs in which both have one; paired t-test, t interval";
  Json& top = measures[std::string(VerdictMeasureOf(kTopOut).Key)];
  top["topouts_a"] = c.TopOut.CountA;
  top["topouts_b"] = c.TopOut.CountB;
  top["only_a"] = c.TopOut.OnlyA;
  top["only_b"] = c.TopOut.OnlyB;
  top["method"] = "McNemar exact test; the exact interval given the discordant games (Clopper-Pearson)";
  const Json rows{{"a", c.RowsA},
                  {"b", c.RowsB},
                  {"difference", c.RowsB - c.RowsA},
                  {"definition", kRowsPerPieceDefinition}};
  // paired_games is the number of pairs compared, after any cut the caller made; confidence and
  // family_error appear only when the fixed-sample tests are shown.
  Json json{{"paired_games", a.size()}};
  if (tested) json.update(Json{{"confidence", kEachConfidence}, {"family_error", kFamilyError}});
  json.update(Json{{"measures", measures},
                   {"described", {{std::string(MeasureOf(GameMeasureId::RowsPerPiece).Key), rows}}},
                   {"verdict", tested ? OverallVerdict(c) : SequentialVerdict(*sequential)},
                   {"carried_by", carriedBy},
                   {"methods", Methods(limit)},
                   {"results_a", Results(a)},
                   {"results_b", Results(b)}});
  return json;
}

}  // namespace zorvel::sim
