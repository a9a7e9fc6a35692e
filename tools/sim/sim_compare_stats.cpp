/*
 * Computes the fixed-sample comparison of two sides' paired results and words its verdicts.
 * Compare gathers per-game values and runs a paired t-test on pieces survived and on the zorvel
 * rate, a paired-proportions test on top-outs and a Kaplan-Meier median per side. It then copies
 * each test's estimates into the per-measure arrays and applies the Bonferroni adjustment and the
 * verdicts. OverallVerdict and Methods turn that into text, with VerdictMeasureOf giving each
 * measure's name and direction.
 */
#include <algorithm>
#include <cstdio>

#include "tools/sim/sim_compare_parts.h"

namespace zorvel::sim {

const VerdictMeasure& VerdictMeasureOf(int m) {
  // The first two entries take their option, key, name and digits from the game measures; top-out
  // has its own, with lower being better.
  static const VerdictMeasure measures[kVerdictCount] = {
      {MeasureOf(GameMeasureId::PiecesSurvived).Option, MeasureOf(GameMeasureId::PiecesSurvived).Key,
       MeasureOf(GameMeasureId::PiecesSurvived).Name, true, MeasureOf(GameMeasureId::PiecesSurvived).Digits},
      {MeasureOf(GameMeasureId::ZorvelRate).Option, MeasureOf(GameMeasureId::ZorvelRate).Key,
       MeasureOf(GameMeasureId::ZorvelRate).Name, true, MeasureOf(GameMeasureId::ZorvelRate).Digits},
      {"topout", "topout_rate", "top-out rate", false, 3},
  };
  return measures[m];
}

const char* VerdictText(Verdict verdict) {
  switch (verdict) {
    case Verdict::Better:
      return "B better";
    case Verdict::Worse:
      return "B worse";
    case Verdict::NoDifference:
      break;
  }
  return "no detectable difference";
}

Comparison Compare(const std::vector<GameResult>& a, const std::vector<GameResult>& b, std::int32_t limit) {
  Comparison c;
  c.Games = static_cast<std::int64_t>(a.size());
  c.Limit = limit;
  // b is read at a's indices, so the two must be paired and of equal length.
  std::vector<double> piecesA, piecesB, sharesA, sharesB;
  std::vector<bool> topA, topB;
  for (std::size_t i = 0; i < a.size(); ++i) {
    piecesA.push_back(PiecesSurvived(a[i]));
    piecesB.push_back(PiecesSurvived(b[i]));
    const std::optional<double> shareA = ZorvelRate(a[i]);
    const std::optional<double> shareB = ZorvelRate(b[i]);
    // A zorvel rate is kept only for pairs in which both games have one, so that test may cover
    // fewer games than the others.
    if (shareA.has_value() && shareB.has_value()) {
      sharesA.push_back(*shareA);
      sharesB.push_back(*shareB);
    }
    topA.push_back(ToppedOut(a[i]));
    topB.push_back(ToppedOut(b[i]));
    c.CensoredA += Censored(a[i]) ? 1 : 0;
    c.CensoredB += Censored(b[i]) ? 1 : 0;
    c.RowsA += RowsPerPiece(a[i]);
    c.RowsB += RowsPerPiece(b[i]);
  }
  // Rows per piece is a plain mean over all games; with no games it stays 0.
  if (!a.empty()) {
    c.RowsA /= static_cast<double>(a.size());
    c.RowsB /= static_cast<double>(a.size());
  }
  c.Pieces = PairedT(piecesA, piecesB, kEachConfidence);
  // Top-outs are the events of each survival curve, and the other games end censored at their
  // pieces survived.
  c.MedianA = KaplanMeierMedian(KaplanMeier(piecesA, topA));
  c.MedianB = KaplanMeierMedian(KaplanMeier(piecesB, topB));
  c.Zorvels = PairedT(sharesA, sharesB, kEachConfidence);
  c.TopOut = PairedProportions(topA, topB, kEachConfidence);
  for (const auto& [m, d] : {std::pair{kPieces, &c.Pieces}, std::pair{kZorvels, &c.Zorvels}}) {
    c.A[m] = d->MeanA;
    c.B[m] = d->MeanB;
    c.Difference[m] = d->Mean;
    c.Low[m] = d->Low;
    c.High[m] = d->High;
    c.P[m] = d->P;
  }
  c.A[kTopOut] = c.TopOut.RateA;
  c.B[kTopOut] = c.TopOut.RateB;
  c.Difference[kTopOut] = c.TopOut.Difference;
  c.Low[kTopOut] = c.TopOut.Low;
  c.High[kTopOut] = c.TopOut.High;
  c.P[kTopOut] = c.TopOut.P;
  for (int m = 0; m < kVerdictCount; ++m) {
    // Bonferroni: each p-value is multiplied by the three measures and capped at 1, e.g. p 0.02
    // becomes 0.06 and gives no verdict, while p 0.01 becomes 0.03 and gives one.
    c.Adjusted[m] = std::min(1.0, static_cast<double>(kVerdictCount) * c.P[m]);
    c.Judged[m] = Verdict::NoDifference;
    // A zero difference is never called. The direction is judged against HigherIsBetter, so for
    // top-out a positive difference, B topping out more, is Worse.
    if (c.Adjusted[m] <= kFamilyError && c.Difference[m] != 0) {
      const bool up = c.Difference[m] > 0;
      c.Judged[m] = up == VerdictMeasureOf(m).HigherIsBetter ? Verdict::Better : Verdict::Worse;
    }
  }
  return c;
}

// Groups the called measures into better and worse lists in display order, e.g. top-out alone
// Better gives "B is better than A (top-out rate)".
std::string OverallVerdict(const Comparison& c) {
  std::string better;
  std::string worse;
  for (int m = 0; m < kVerdictCount; ++m) {
    if (c.Judged[m] == Verdict::NoDifference) continue;
    std::string& list = c.Judged[m] == Verdict::Better ? better : worse;
    list += (list.empty() ? "" : ", ") + std::string(VerdictMeasureOf(m).Name);
  }
  if (better.empty() && worse.empty()) return "no detectable difference between A and B";
  if (worse.empty()) return "B is better than A (" + better + ")";
  if (better.empty()) return "B is worse than A (" + worse + ")";
  return "mixed: B is better in " + better + " and worse in " + worse;
}

// The parts are joined by "; ", which CompareText turns into separate lines; the per-interval
// level is printed from kEachConfidence, 98.3 for three measures.
std::string Methods(std::int32_t limit) {
  char each[16];
  std::snprintf(each, sizeof each, "%.1f", kEachConfidence * 100);
  return std::string(MeasureOf(GameMeasureId::PiecesSurvived).Name) + ": " +
         std::string(kPiecesSurvivedDefinition) + " (the limit here " + std::to_string(limit) +
         "); the mean is the restricted mean survival to the limit; paired t-test and t interval; the median "
         "is "
         "the Kaplan-Meier median, \"" +
         std::string(kNotReached) + "\" while the curve stays above one half; " +
         std::string(MeasureOf(GameMeasureId::ZorvelRate).Name) + ": " + std::string(kZorvelRateDefinition) +
         " (the mean over the pairs in which both games have it), paired t-test and t interval; top-out "
         "rate: "
         "the share of games that topped out; McNemar's exact test (two-sided binomial test on the games "
         "that "
         "topped out under one side only) and the exact interval that inverts it, given those games "
         "(Clopper-Pearson for the share of them in which B topped out, times their share of all games); "
         "the verdicts hold the family-wise error at 5% over the three measures by Bonferroni's method: each "
         "p-value is multiplied by 3 and each interval is " +
         std::string(each) + "%, so a verdict is called exactly when its interval leaves out 0; " +
         std::string(MeasureOf(GameMeasureId::RowsPerPiece).Name) + ": " +
         std::string(kRowsPerPieceDefinition);
}

}  // namespace zorvel::sim
