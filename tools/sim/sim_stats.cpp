/*
 * Computes the per-game measures and the paired statistics that compare two configurations game by
 * game. It covers the mean difference with a t interval, McNemar's exact test with its
 * Clopper-Pearson interval, Holm adjustment, and the Kaplan-Meier curve with its median. The t and
 * binomial distributions come from Boost.Math.
 */
#include "tools/sim/sim_stats.h"

#include <algorithm>
#include <boost/math/distributions/binomial.hpp>
#include <boost/math/distributions/students_t.hpp>
#include <cmath>
#include <numeric>

namespace zorvel::sim {

double PiecesSurvived(const GameResult& r) {
  // A top-out counts its failed spawn in Pieces, so a game that topped out with Pieces 120 placed
  // 119.
  return r.Pieces - (r.End == GameEnd::TopOut ? 1 : 0);
}

double RowsPerPiece(const GameResult& r) {
  const double placed = PiecesSurvived(r);
  // Returns 0 when no piece was placed, whereas ZorvelRate returns nothing in that case.
  return placed > 0 ? r.Rows / placed : 0.0;
}

std::optional<double> ZorvelRate(const GameResult& r) {
  const double placed = PiecesSurvived(r);
  if (placed <= 0) return std::nullopt;
  // For example, 3 four-row clears over 150 placed pieces give 2.0.
  return 100.0 * r.Clears[4] / placed;
}

const GameMeasure& MeasureOf(GameMeasureId id) {
  for (const GameMeasure& m : kGameMeasures)
    if (m.Id == id) return m;
  // The first entry is returned only for an id outside the table.
  return kGameMeasures[0];
}

const GameMeasure* FindGameMeasure(std::string_view option) {
  for (const GameMeasure& m : kGameMeasures)
    if (m.Option == option) return &m;
  return nullptr;
}

std::optional<double> GameValue(GameMeasureId id, const GameResult& r) {
  switch (id) {
    case GameMeasureId::PiecesSurvived:
      return PiecesSurvived(r);
    case GameMeasureId::ZorvelRate:
      return ZorvelRate(r);
    case GameMeasureId::RowsPerPiece:
      return RowsPerPiece(r);
  }
  return std::nullopt;
}

bool ToppedOut(const GameResult& r) {
  return r.End == GameEnd::TopOut;
}

bool Censored(const GameResult& r) {
  return r.End == GameEnd::MaxPieces;
}

// Taken by value so nth_element can reorder a copy. Afterwards every element before half is at
// most values[half], so their maximum is the lower middle value. For {4, 1, 3, 2} this gives 3 and
// 2, so the median is 2.5. An empty input gives 0.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  const std::size_t half = values.size() / 2;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(half), values.end());
  const double upper = values[half];
  if (values.size() % 2 == 1) return upper;
  const double lower = *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(half));
  return (lower + upper) / 2;
}

PairedMean PairedT(const std::vector<double>& a, const std::vector<double>& b, double confidence) {
  PairedMean d;
  // The count comes from a, so b must hold at least as many values.
  d.Count = static_cast<std::int64_t>(a.size());
  if (d.Count == 0) return d;
  for (std::size_t i = 0; i < a.size(); ++i) {
    d.MeanA += a[i];
    d.MeanB += b[i];
  }
  const double n = static_cast<double>(d.Count);
  d.MeanA /= n;
  d.MeanB /= n;
  d.Mean = d.MeanB - d.MeanA;
  d.Low = d.High = d.Mean;
  // A single pair gives no spread, so Low and High equal Mean and P stays 1.
  if (d.Count < 2) return d;
  double squares = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const double deviation = (b[i] - a[i]) - d.Mean;
    squares += deviation * deviation;
  }
  // This is the standard error of the mean difference, sqrt(s² / n), with the sample variance s²
  // over n − 1.
  const double error = std::sqrt(squares / (n - 1) / n);
  // Identical differences: no spread to test against; a shift in every game is certain, none is nothing.
  constexpr double kTiny = 1e-12;
  // The threshold is relative, so it scales with the size of the mean.
  if (error <= kTiny * std::max(1.0, std::abs(d.Mean))) {
    d.P = std::abs(d.Mean) > kTiny ? 0.0 : 1.0;
    return d;
  }
  const boost::math::students_t t(n - 1);
  // Two-sided: a confidence of 0.95 takes the t quantile at 0.975.
  const double halfWidth = boost::math::quantile(t, 1 - (1 - confidence) / 2) * error;
  d.Low = d.Mean - halfWidth;
  d.High = d.Mean + halfWidth;
  // The complement is the upper tail at |t|; doubling it gives the two-sided p-value.
  d.P = std::min(1.0, 2 * boost::math::cdf(boost::math::complement(t, std::abs(d.Mean) / error)));
  return d;
}

PairedRates PairedProportions(const std::vector<bool>& a, const std::vector<bool>& b, double confidence) {
  PairedRates r;
  r.Count = static_cast<std::int64_t>(a.size());
  if (r.Count == 0) return r;
  for (std::size_t i = 0; i < a.size(); ++i) {
    r.CountA += a[i] ? 1 : 0;
    r.CountB += b[i] ? 1 : 0;
    r.OnlyA += a[i] && !b[i] ? 1 : 0;
    r.OnlyB += b[i] && !a[i] ? 1 : 0;
  }
  const double n = static_cast<double>(r.Count);
  r.RateA = static_cast<double>(r.CountA) / n;
  r.RateB = static_cast<double>(r.CountB) / n;
  r.Difference = r.RateB - r.RateA;

  const std::int64_t discordant = r.OnlyA + r.OnlyB;
  // Without discordant pairs, Low, High and P keep their defaults of 0, 0 and 1, while the rates
  // are still set.
  if (discordant == 0) return r;
  using boost::math::binomial;
  const double trials = static_cast<double>(discordant);
  const binomial coin(trials, 0.5);
  // For example, OnlyA 2 and OnlyB 8 give 10 trials, and P(X ≤ 2) = 56/1024 ≈ 0.0547, so P ≈
  // 0.109.
  r.P = std::min(1.0, 2 * boost::math::cdf(coin, static_cast<double>(std::min(r.OnlyA, r.OnlyB))));
  const double tail = (1 - confidence) / 2;
  const double onlyB = static_cast<double>(r.OnlyB);
  // Each Clopper-Pearson bound leaves `tail` of probability outside it, so the interval on p is
  // two-sided at the confidence asked.
  const double low = binomial::find_lower_bound_on_p(trials, onlyB, tail);
  const double high = binomial::find_upper_bound_on_p(trials, onlyB, tail);
  const double share = trials / n;
  // p's interval maps to the difference through share · (2p − 1). For example, 10 discordant pairs
  // in 100 games with p in [0.44, 0.97] give [−0.012, 0.094].
  r.Low = share * (2 * low - 1);
  r.High = share * (2 * high - 1);
  return r;
}

std::vector<double> HolmAdjusted(const std::vector<double>& p) {
  std::vector<std::size_t> order(p.size());
  std::iota(order.begin(), order.end(), 0);
  // stable_sort keeps tied p-values in input order.
  std::stable_sort(order.begin(), order.end(), [&p](std::size_t x, std::size_t y) { return p[x] < p[y]; });
  std::vector<double> adjusted(p.size());
  double highest = 0;
  for (std::size_t k = 0; k < order.size(); ++k) {
    // The k-th smallest value is multiplied by the number of tests not yet passed and capped at 1.
    // The running maximum keeps the adjusted values from decreasing. For example, {0.01, 0.04,
    // 0.03} become {0.03, 0.06, 0.06}.
    highest = std::max(highest, std::min(1.0, static_cast<double>(p.size() - k) * p[order[k]]));
    adjusted[order[k]] = highest;
  }
  return adjusted;
}

// events[i] is true for an event (a top-out) and false for a censored game.
std::vector<SurvivalStep> KaplanMeier(const std::vector<double>& times, const std::vector<bool>& events) {
  std::vector<std::size_t> order(times.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(),
            [&times](std::size_t x, std::size_t y) { return times[x] < times[y]; });
  std::vector<SurvivalStep> steps;
  double survival = 1;
  std::int64_t atRisk = static_cast<std::int64_t>(times.size());
  for (std::size_t k = 0; k < order.size();) {
    const double time = times[order[k]];
    std::int64_t deaths = 0;
    std::int64_t leaving = 0;
    // This groups every observation that shares the time. `leaving` counts them all, censored ones
    // included, while `deaths` counts only the events.
    for (; k < order.size() && times[order[k]] == time; ++k, ++leaving) deaths += events[order[k]] ? 1 : 0;
    if (deaths > 0) {
      // Censored games at this same time still count as at risk here. For example, 1 death among 4
      // at risk multiplies survival by 0.75.
      survival *= 1 - static_cast<double>(deaths) / static_cast<double>(atRisk);
      steps.push_back({time, survival, atRisk, deaths});
    }
    // The whole group leaves the risk set only after its step is recorded.
    atRisk -= leaving;
  }
  return steps;
}

std::optional<double> KaplanMeierMedian(const std::vector<SurvivalStep>& steps) {
  // A product of ratios may land a hair off one half where it is one half exactly.
  constexpr double kHalf = 0.5 + 1e-12;
  for (const SurvivalStep& step : steps)
    if (step.Survival <= kHalf) return step.Time;
  return std::nullopt;
}

}  // namespace zorvel::sim
