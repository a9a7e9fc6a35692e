// Sequential tests that keep their error rates, two-sided, over paired games looked at batch by batch.
//
// Each test runs two one-sided Wald tests side by side: H0 against H1, and H0 against H1's mirror
// 2 H0 - H1. Each decides its alternative with error Alpha / 2 when H0 holds and H0 with error
// Beta when its alternative holds, by Wald's bounds log(Beta / (1 - Alpha / 2)) and
// log((1 - Beta) / (Alpha / 2)). The first alternative decided ends the test; H0 is decided once
// both have decided it (a test that has stops looking). So a difference is called when there is
// none at most Alpha of the time, and one of H1's size either way is missed at most Beta of the
// time. Looking only at the end of each batch lets the ratio overshoot less often: it keeps both
// errors below the bounds' rates (the simulations of the tests show it).
//
// Top-out: the pairs in which exactly one side topped out (the discordant pairs) tell which side
// tops out more; given that they differ, B is the one with chance p, a Bernoulli trial, so the
// test is an exact binomial SPRT on p (H0 0.5: neither side tops out more). Concordant pairs say
// nothing about it and count for neither hypothesis.
// Per-game measures: the generalised SPRT on the paired differences B - A, taken as normal with
// the variance estimated under each hypothesis (its maximum likelihood estimate, the mean squared
// distance of the differences from that hypothesis' mean): log ratio (n / 2) log(S0 / S1). Scale
// free, with no floor: it looks only from kSequentialMinimum pairs on, and pairs in which a game
// has no value of the measure (a zorvel rate without pieces placed) are left out.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "record/record_lines.h"
#include "tools/sim/sim_stats.h"

namespace zorvel::sim {

// Pairs a per-game measure's test has before its first look.
inline constexpr std::int64_t kSequentialMinimum = 20;

struct SequentialSetup {
  double H0 = 0;
  double H1 = 0;  // != H0; the other alternative is its mirror, 2 H0 - H1
  double Alpha = 0.05;
  double Beta = 0.05;
};
// Above, Below: the alternative above H0 (or below) was decided.
enum class SequentialDecision { Continue, H0, Above, Below };
std::string_view SequentialDecisionKey(SequentialDecision decision);  // "none", "h0", "above", "below"

// The log likelihood ratio of `hits` successes in `count` Bernoulli trials with chance `alternative`
// against chance `h0`.
double BinomialLogRatio(std::int64_t hits, std::int64_t count, double h0, double alternative);
// The generalised log likelihood ratio of normal differences with mean `alternative` against mean
// `h0`, each with its own maximum likelihood variance; infinite when one hypothesis fits every
// difference exactly and the other does not.
double NormalLogRatio(const std::vector<double>& differences, double h0, double alternative);

// What the sequential test looks at: top-out, or a per-game measure.
struct SequentialMeasure {
  bool TopOut = false;
  GameMeasureId Measure = GameMeasureId::PiecesSurvived;
};

struct SequentialState {
  std::int64_t Games = 0;  // pairs looked at
  std::int64_t Used = 0;   // of them, those the test takes: discordant pairs, or pairs with both values
  double Lower = 0;        // H0 at or below
  double Upper = 0;        // the alternative at or above
  double Ratio[2] = {};    // toward the alternative above H0 and the one below, at each test's last look
  bool Settled[2] = {};    // that test decided H0 and looks no more
  SequentialDecision Decision = SequentialDecision::Continue;
};

class SequentialTest {
 public:
  SequentialTest(const SequentialMeasure& measure, const SequentialSetup& setup);
  // Looks at the first `games` pairs of a and b (all that were played so far).
  SequentialDecision Look(const std::vector<GameResult>& a, const std::vector<GameResult>& b,
                          std::size_t games);
  const SequentialState& State() const { return state_; }
  const SequentialSetup& Setup() const { return setup_; }
  const SequentialMeasure& Measure() const { return measure_; }
  double Above() const { return std::max(setup_.H1, 2 * setup_.H0 - setup_.H1); }
  double Below() const { return std::min(setup_.H1, 2 * setup_.H0 - setup_.H1); }

 private:
  SequentialMeasure measure_;
  SequentialSetup setup_;
  SequentialState state_;
};

// Looks at the end of every `batch` pairs of those a and b hold, up to the first decision.
SequentialState TestInBatches(SequentialTest& test, const std::vector<GameResult>& a,
                              const std::vector<GameResult>& b, std::int32_t batch);

}  // namespace zorvel::sim
