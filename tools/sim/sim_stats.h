// Paired differences with 95% confidence intervals, for comparing two configurations game by game.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zorvel::sim {

// The 0.975 quantile of Student's t distribution with `df` degrees of freedom (df >= 1).
double StudentT975(std::int64_t df);

enum class Verdict { Better, Worse, NoDifference };

struct PairedDifference {
  std::int64_t Count = 0;
  double MeanA = 0;
  double MeanB = 0;
  double Mean = 0;  // mean of b - a
  double Low = 0;   // 95% confidence interval of the mean difference; equal to Mean below 2 pairs
  double High = 0;
  Verdict Judged = Verdict::NoDifference;  // B against A, with `higherIsBetter`
};

// a[i] and b[i] are one game under the two configurations.
PairedDifference Paired(const std::vector<double>& a, const std::vector<double>& b, bool higherIsBetter);

const char* VerdictText(Verdict verdict);  // "B better", "B worse", "no detectable difference"

}  // namespace zorvel::sim
