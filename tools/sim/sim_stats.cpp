#include "tools/sim/sim_stats.h"

#include <algorithm>
#include <boost/math/distributions/binomial.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/students_t.hpp>
#include <cmath>
#include <numeric>

namespace zorvel::sim {

double PiecesSurvived(const GameResult& r) {
  return r.Pieces - (r.End == GameEnd::TopOut ? 1 : 0);
}

double RowsPerPiece(const GameResult& r) {
  const double placed = PiecesSurvived(r);
  return placed > 0 ? r.Lines / placed : 0.0;
}

bool ToppedOut(const GameResult& r) {
  return r.End == GameEnd::TopOut;
}

bool Censored(const GameResult& r) {
  return r.End == GameEnd::MaxPieces;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  const std::size_t half = values.size() / 2;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(half), values.end());
  const double upper = values[half];
  if (values.size() % 2 == 1) return upper;
  const double lower = *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(half));
  return (lower + upper) / 2;
}

PairedMean PairedT(const std::vector<double>& a, const std::vector<double>& b) {
  PairedMean d;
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
  if (d.Count < 2) return d;
  double squares = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const double deviation = (b[i] - a[i]) - d.Mean;
    squares += deviation * deviation;
  }
  const double error = std::sqrt(squares / (n - 1) / n);
  // Identical differences: no spread to test against; a shift in every game is certain, none is nothing.
  constexpr double kTiny = 1e-12;
  if (error <= kTiny * std::max(1.0, std::abs(d.Mean))) {
    d.P = std::abs(d.Mean) > kTiny ? 0.0 : 1.0;
    return d;
  }
  const boost::math::students_t t(n - 1);
  const double halfWidth = boost::math::quantile(t, 1 - (1 - kConfidence) / 2) * error;
  d.Low = d.Mean - halfWidth;
  d.High = d.Mean + halfWidth;
  d.P = std::min(1.0, 2 * boost::math::cdf(boost::math::complement(t, std::abs(d.Mean) / error)));
  return d;
}

void WilsonInterval(std::int64_t count, std::int64_t n, double& low, double& high) {
  const double z = boost::math::quantile(boost::math::normal(), 1 - (1 - kConfidence) / 2);
  const double size = static_cast<double>(n);
  const double p = static_cast<double>(count) / size;
  const double scale = 1 + z * z / size;
  const double centre = (p + z * z / (2 * size)) / scale;
  const double half = z / scale * std::sqrt(p * (1 - p) / size + z * z / (4 * size * size));
  low = std::max(0.0, centre - half);
  high = std::min(1.0, centre + half);
}

PairedRates PairedProportions(const std::vector<bool>& a, const std::vector<bool>& b) {
  PairedRates r;
  r.Count = static_cast<std::int64_t>(a.size());
  if (r.Count == 0) return r;
  std::int64_t both = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    r.CountA += a[i] ? 1 : 0;
    r.CountB += b[i] ? 1 : 0;
    r.OnlyA += a[i] && !b[i] ? 1 : 0;
    r.OnlyB += b[i] && !a[i] ? 1 : 0;
    both += a[i] && b[i] ? 1 : 0;
  }
  const double n = static_cast<double>(r.Count);
  r.RateA = static_cast<double>(r.CountA) / n;
  r.RateB = static_cast<double>(r.CountB) / n;
  r.Difference = r.RateB - r.RateA;

  const std::int64_t discordant = r.OnlyA + r.OnlyB;
  if (discordant > 0) {
    const boost::math::binomial coin(static_cast<double>(discordant), 0.5);
    r.P = std::min(1.0, 2 * boost::math::cdf(coin, static_cast<double>(std::min(r.OnlyA, r.OnlyB))));
  }

  // Newcombe's method 10 for the difference p1 - p2, p1 = B's rate and p2 = A's.
  double l1 = 0, u1 = 0, l2 = 0, u2 = 0;
  WilsonInterval(r.CountB, r.Count, l1, u1);
  WilsonInterval(r.CountA, r.Count, l2, u2);
  const double neither = static_cast<double>(r.Count - both - r.OnlyA - r.OnlyB);
  const double margins = static_cast<double>(r.CountB) * static_cast<double>(r.Count - r.CountB) *
                         static_cast<double>(r.CountA) * static_cast<double>(r.Count - r.CountA);
  const double phi = margins > 0 ? (static_cast<double>(both) * neither -
                                    static_cast<double>(r.OnlyB) * static_cast<double>(r.OnlyA)) /
                                       std::sqrt(margins)
                                 : 0.0;
  const double p1 = r.RateB;
  const double p2 = r.RateA;
  const double down = (p1 - l1) * (p1 - l1) - 2 * phi * (p1 - l1) * (u2 - p2) + (u2 - p2) * (u2 - p2);
  const double up = (u1 - p1) * (u1 - p1) - 2 * phi * (u1 - p1) * (p2 - l2) + (p2 - l2) * (p2 - l2);
  r.Low = std::max(-1.0, r.Difference - std::sqrt(std::max(0.0, down)));
  r.High = std::min(1.0, r.Difference + std::sqrt(std::max(0.0, up)));
  return r;
}

std::vector<double> HolmAdjusted(const std::vector<double>& p) {
  std::vector<std::size_t> order(p.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&p](std::size_t x, std::size_t y) { return p[x] < p[y]; });
  std::vector<double> adjusted(p.size());
  double highest = 0;
  for (std::size_t k = 0; k < order.size(); ++k) {
    highest = std::max(highest, std::min(1.0, static_cast<double>(p.size() - k) * p[order[k]]));
    adjusted[order[k]] = highest;
  }
  return adjusted;
}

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
    for (; k < order.size() && times[order[k]] == time; ++k, ++leaving) deaths += events[order[k]] ? 1 : 0;
    if (deaths > 0) {
      survival *= 1 - static_cast<double>(deaths) / static_cast<double>(atRisk);
      steps.push_back({time, survival, atRisk, deaths});
    }
    atRisk -= leaving;
  }
  return steps;
}

SprtState Sprt(const std::vector<double>& differences, const SprtSetup& setup) {
  SprtState s;
  s.Lower = std::log(setup.Beta / (1 - setup.Alpha));
  s.Upper = std::log((1 - setup.Beta) / setup.Alpha);
  const std::size_t n = differences.size();
  if (n < 2) return s;
  const double mean = std::accumulate(differences.begin(), differences.end(), 0.0) / static_cast<double>(n);
  double squares = 0;
  for (const double d : differences) squares += (d - mean) * (d - mean);
  // Differences without spread (the same games on both sides) are certain evidence: the floor
  // keeps the ratio finite and lets them decide for the nearer hypothesis.
  const double step = setup.H1 - setup.H0;
  const double variance = std::max(squares / static_cast<double>(n - 1), 1e-9 * step * step);
  // The log likelihood ratio of N(H1, variance) against N(H0, variance) over the differences.
  s.LogLikelihoodRatio = step / variance * static_cast<double>(n) * (mean - (setup.H0 + setup.H1) / 2);
  if (s.LogLikelihoodRatio >= s.Upper) s.Decision = SprtDecision::H1;
  if (s.LogLikelihoodRatio <= s.Lower) s.Decision = SprtDecision::H0;
  return s;
}

}  // namespace zorvel::sim
