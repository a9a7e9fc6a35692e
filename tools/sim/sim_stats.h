// The statistics of comparing two configurations game by game, and the per-game measures every
// tool reads the same way.
//
// Methods: a continuous measure's difference is the mean of the paired differences with Student's t
// interval and two-sided paired t-test; a yes/no outcome (topping out) takes McNemar's exact test
// (two-sided binomial test on the discordant pairs) and Newcombe's hybrid score interval for a
// difference of paired proportions (his method 10: Wilson score intervals of both rates, no
// continuity correction, joined with the phi coefficient of the 2 x 2 table); a family of tests
// is judged with Holm's step-down method. Distributions are Boost.Math's.
#pragma once

#include <cstdint>
#include <vector>

#include "record/record_lines.h"

namespace zorvel::sim {

// Pieces a game placed before it ended: a top-out's failed spawn is counted in Pieces but not
// placed. A game that reached the piece limit survived at least this long (it is censored there).
double PiecesSurvived(const GameResult& r);
// Rows removed per piece placed in one game (0 when none was placed). A set of games' figure is
// the mean of its games' values.
double RowsPerPiece(const GameResult& r);
bool ToppedOut(const GameResult& r);
// The game ended at the piece limit, not by topping out.
bool Censored(const GameResult& r);

// The usual median: the middle value, or the mean of the two middle ones.
double Median(std::vector<double> values);

inline constexpr double kConfidence = 0.95;
inline constexpr double kFamilyError = 0.05;

// Paired differences b - a of a continuous measure.
struct PairedMean {
  std::int64_t Count = 0;
  double MeanA = 0;
  double MeanB = 0;
  double Mean = 0;  // mean of b - a
  double Low = 0;   // 95% t interval of the mean difference; equal to Mean below 2 pairs
  double High = 0;
  double P = 1;  // two-sided paired t-test of a zero mean difference; 1 below 2 pairs
};
PairedMean PairedT(const std::vector<double>& a, const std::vector<double>& b);

// Paired yes/no outcomes (a[i], b[i]: game i under A and under B).
struct PairedRates {
  std::int64_t Count = 0;
  std::int64_t CountA = 0;  // games with the outcome under A
  std::int64_t CountB = 0;
  std::int64_t OnlyA = 0;  // discordant pairs: under A but not under B
  std::int64_t OnlyB = 0;
  double RateA = 0;
  double RateB = 0;
  double Difference = 0;  // RateB - RateA
  double Low = 0;         // Newcombe's hybrid score interval, 95%
  double High = 0;
  double P = 1;  // McNemar's exact test, two-sided
};
PairedRates PairedProportions(const std::vector<bool>& a, const std::vector<bool>& b);

// Wilson's score interval of a proportion of `count` in `n` (n >= 1), 95%.
void WilsonInterval(std::int64_t count, std::int64_t n, double& low, double& high);

// Holm's step-down adjusted p-values: a test rejects at family-wise error e when its value is <= e.
std::vector<double> HolmAdjusted(const std::vector<double>& p);

// The Kaplan-Meier estimate of surviving beyond each event time (ascending), with the numbers at
// risk and of events there. Censored observations count as at risk up to their own time.
struct SurvivalStep {
  double Time = 0;
  double Survival = 1;
  std::int64_t AtRisk = 0;
  std::int64_t Events = 0;
};
std::vector<SurvivalStep> KaplanMeier(const std::vector<double>& times, const std::vector<bool>& events);

// Wald's sequential probability ratio test on paired differences, taken as normal with the
// variance estimated from them (floored at a billionth of (H1 - H0)^2): H0 mean difference = H0,
// H1 = H1, error rates Alpha (deciding H1 when H0 holds) and Beta (deciding H0 when H1 holds).
struct SprtSetup {
  double H0 = 0;
  double H1 = 0;
  double Alpha = 0.05;
  double Beta = 0.05;
};
enum class SprtDecision { Continue, H0, H1 };
struct SprtState {
  double LogLikelihoodRatio = 0;
  double Lower = 0;  // log(Beta / (1 - Alpha)): at or below it H0 is decided
  double Upper = 0;  // log((1 - Beta) / Alpha): at or above it H1 is decided
  SprtDecision Decision = SprtDecision::Continue;
};
SprtState Sprt(const std::vector<double>& differences, const SprtSetup& setup);

}  // namespace zorvel::sim
