#include "tools/sim/sim_stats.h"

#include <cmath>

namespace zorvel::sim {

double StudentT975(std::int64_t df) {
  static constexpr double kTable[] = {0,     12.706, 4.303, 3.182, 2.776, 2.571, 2.447, 2.365,
                                      2.306, 2.262,  2.228, 2.201, 2.179, 2.160, 2.145, 2.131,
                                      2.120, 2.110,  2.101, 2.093, 2.086, 2.080, 2.074, 2.069,
                                      2.064, 2.060,  2.056, 2.052, 2.048, 2.045, 2.042};
  if (df < 1) return 0;
  if (df <= 30) return kTable[df];
  // Cornish-Fisher expansion around the normal quantile; within 1e-4 from 30 degrees of freedom on.
  const double z = 1.959963984540054;
  const double n = static_cast<double>(df);
  const double z3 = z * z * z;
  const double z5 = z3 * z * z;
  const double z7 = z5 * z * z;
  return z + (z3 + z) / (4 * n) + (5 * z5 + 16 * z3 + 3 * z) / (96 * n * n) +
         (3 * z7 + 19 * z5 + 17 * z3 - 15 * z) / (384 * n * n * n);
}

PairedDifference Paired(const std::vector<double>& a, const std::vector<double>& b, bool higherIsBetter) {
  PairedDifference d;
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
  const double halfWidth = StudentT975(d.Count - 1) * std::sqrt(squares / (n - 1) / n);
  d.Low = d.Mean - halfWidth;
  d.High = d.Mean + halfWidth;
  // An interval that excludes 0 tells a difference; rounding noise of identical games is none.
  constexpr double kTiny = 1e-12;
  if (d.Low > kTiny) d.Judged = higherIsBetter ? Verdict::Better : Verdict::Worse;
  if (d.High < -kTiny) d.Judged = higherIsBetter ? Verdict::Worse : Verdict::Better;
  return d;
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

}  // namespace zorvel::sim
