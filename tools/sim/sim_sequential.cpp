/*
 * Computes the log likelihood ratios of the two-sided sequential test and keeps its state from one
 * look to the next. Look recomputes both ratios from every pair seen so far rather than updating
 * them, so each call must pass the same growing vectors. Once a decision is made, later looks
 * return it unchanged. TestInBatches drives Look at the end of each batch until a decision is
 * reached or the pairs run out.
 */
#include "tools/sim/sim_sequential.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zorvel::sim {

// Continue, and any value outside the enum, fall through to "none".
std::string_view SequentialDecisionKey(SequentialDecision decision) {
  switch (decision) {
    case SequentialDecision::H0:
      return "h0";
    case SequentialDecision::Above:
      return "above";
    case SequentialDecision::Below:
      return "below";
    case SequentialDecision::Continue:
      break;
  }
  return "none";
}

// For example, 7 hits in 10 trials with h0 0.5 and alternative 0.7 give 7 ln 1.4 + 3 ln 0.6 ≈
// 2.355 − 1.532 ≈ 0.823. The logs are finite only for chances strictly between 0 and 1.
double BinomialLogRatio(std::int64_t hits, std::int64_t count, double h0, double alternative) {
  return static_cast<double>(hits) * std::log(alternative / h0) +
         static_cast<double>(count - hits) * std::log((1 - alternative) / (1 - h0));
}

// S0 and S1 are the sums of squares about each hypothesis' mean. With the same n, their ratio is
// the ratio of the maximum likelihood variances. For example, differences {1, 3} with h0 0 and
// alternative 2 give S0 10 and S1 2, so the ratio is 1 · ln 5 ≈ 1.609.
double NormalLogRatio(const std::vector<double>& differences, double h0, double alternative) {
  double s0 = 0;
  double s1 = 0;
  for (const double d : differences) {
    s0 += (d - h0) * (d - h0);
    s1 += (d - alternative) * (d - alternative);
  }
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  // Both sums are zero only when the two means are equal and every difference equals them; the
  // data then favour neither side.
  if (s0 == 0 && s1 == 0) return 0;
  if (s1 == 0) return kInfinity;
  if (s0 == 0) return -kInfinity;
  return static_cast<double>(differences.size()) / 2 * std::log(s0 / s1);
}

SequentialTest::SequentialTest(const SequentialMeasure& measure, const SequentialSetup& setup)
    : measure_(measure), setup_(setup) {
  // With Alpha 0.05 and Beta 0.05, Lower is ln(0.05 / 0.975) ≈ −2.97 and Upper is ln(0.95 / 0.025)
  // = ln 38 ≈ 3.64.
  state_.Lower = std::log(setup.Beta / (1 - setup.Alpha / 2));
  state_.Upper = std::log((1 - setup.Beta) / (setup.Alpha / 2));
}

SequentialDecision SequentialTest::Look(const std::vector<GameResult>& a, const std::vector<GameResult>& b,
                                        std::size_t games) {
  if (state_.Decision != SequentialDecision::Continue) return state_.Decision;
  state_.Games = static_cast<std::int64_t>(games);
  // Index 0 is the alternative above H0 and index 1 the one below, in the same order as Ratio and
  // Settled.
  const double alternatives[2] = {Above(), Below()};
  double ratios[2] = {};
  if (measure_.TopOut) {
    std::int64_t onlyB = 0;
    std::int64_t discordant = 0;
    for (std::size_t i = 0; i < games; ++i) {
      // Concordant pairs are skipped, so Used counts only the discordant ones.
      if (ToppedOut(a[i]) == ToppedOut(b[i])) continue;
      ++discordant;
      onlyB += ToppedOut(b[i]) ? 1 : 0;
    }
    state_.Used = discordant;
    for (int s = 0; s < 2; ++s) ratios[s] = BinomialLogRatio(onlyB, discordant, setup_.H0, alternatives[s]);
  } else {
    std::vector<double> differences;
    for (std::size_t i = 0; i < games; ++i) {
      const std::optional<double> x = GameValue(measure_.Measure, a[i]);
      const std::optional<double> y = GameValue(measure_.Measure, b[i]);
      if (x.has_value() && y.has_value()) differences.push_back(*y - *x);
    }
    state_.Used = static_cast<std::int64_t>(differences.size());
    // Below the minimum the look returns Continue and leaves Ratio as it was; only Games and Used
    // are updated.
    if (state_.Used < kSequentialMinimum) return state_.Decision;
    for (int s = 0; s < 2; ++s) ratios[s] = NormalLogRatio(differences, setup_.H0, alternatives[s]);
  }
  for (int s = 0; s < 2; ++s) {
    // A side that settled on H0 keeps its last ratio and is not checked again, even if later pairs
    // would cross Upper.
    if (state_.Settled[s]) continue;
    state_.Ratio[s] = ratios[s];
    // The side above is checked first, so if both cross Upper in the same look, Above is decided.
    if (ratios[s] >= state_.Upper) {
      state_.Decision = s == 0 ? SequentialDecision::Above : SequentialDecision::Below;
      return state_.Decision;
    }
    state_.Settled[s] = ratios[s] <= state_.Lower;
  }
  // H0 is decided only when both sides have settled on it.
  if (state_.Settled[0] && state_.Settled[1]) state_.Decision = SequentialDecision::H0;
  return state_.Decision;
}

SequentialState TestInBatches(SequentialTest& test, const std::vector<GameResult>& a,
                              const std::vector<GameResult>& b, std::int32_t batch) {
  // Vectors of unequal length are tested only over their common prefix.
  const std::size_t n = std::min(a.size(), b.size());
  const std::size_t step = static_cast<std::size_t>(batch);
  // With 45 pairs and a batch of 20, the looks fall at 20, 40 and 45. With a batch of 0, or no
  // pairs, no look happens and the initial state is returned.
  for (std::size_t end = std::min(step, n); end > 0; end = std::min(end + step, n)) {
    if (test.Look(a, b, end) != SequentialDecision::Continue || end == n) break;
  }
  return test.State();
}

}  // namespace zorvel::sim
