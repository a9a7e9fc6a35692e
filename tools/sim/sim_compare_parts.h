// The parts of compare, a file for each job: the fixed-sample statistics (sim_compare_stats.cpp),
// reading traces (sim_compare_read.cpp), playing (sim_compare_play.cpp) and the output
// (sim_compare_output.cpp); the sequential test is sim_sequential, the command line sim_compare.cpp.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/sim/sim_compare.h"
#include "tools/sim/sim_sequential.h"
#include "tools/sim/sim_stats.h"

namespace zorvel::sim {

// The measures a verdict may rest on, in the order they are shown.
enum VerdictIndex { kPieces, kZorvels, kTopOut, kVerdictCount };
struct VerdictMeasure {
  std::string_view Option;  // as --measure takes it
  std::string_view Key;
  std::string_view Name;
  bool HigherIsBetter;
  int Digits;
};
const VerdictMeasure& VerdictMeasureOf(int m);

// The verdicts hold the family-wise error at 5% over the three measures by Bonferroni's method:
// each test at 5% / 3 and each interval at 1 - 5% / 3, so a verdict is called exactly when its
// interval leaves out 0 and all three intervals hold together with at least 95%.
inline constexpr double kFamilyError = 0.05;
inline constexpr double kEachConfidence = 1 - kFamilyError / static_cast<double>(kVerdictCount);

enum class Verdict { Better, Worse, NoDifference };
const char* VerdictText(Verdict verdict);

// Everything compare says about two sides' results, paired by game.
struct Comparison {
  std::int64_t Games = 0;
  std::int32_t Limit = 0;
  PairedMean Pieces;  // the restricted mean survival to the limit and its difference
  std::int64_t CensoredA = 0;
  std::int64_t CensoredB = 0;
  std::optional<double> MedianA;  // Kaplan-Meier; none: not reached
  std::optional<double> MedianB;
  PairedMean Zorvels;  // over the pairs in which both games placed a piece
  PairedRates TopOut;
  double RowsA = 0;  // rows per piece, described only
  double RowsB = 0;
  // Per measure: the estimate for A and B, B - A, its interval, p-value and adjusted p-value.
  double A[kVerdictCount] = {};
  double B[kVerdictCount] = {};
  double Difference[kVerdictCount] = {};
  double Low[kVerdictCount] = {};
  double High[kVerdictCount] = {};
  double P[kVerdictCount] = {};
  double Adjusted[kVerdictCount] = {};
  Verdict Judged[kVerdictCount] = {};
};
Comparison Compare(const std::vector<GameResult>& a, const std::vector<GameResult>& b, std::int32_t limit);

// "B is better than A (pieces survived, zorvel rate)", ...
std::string OverallVerdict(const Comparison& c);
// The methods, "; " between them.
std::string Methods(std::int32_t limit);

// A sequential test as compare runs it: its test, the batch it looks after, and the games it
// looked at when it stopped; Exhausted when the games ran out before it decided.
struct SequentialRun {
  SequentialTest Test;
  std::int32_t Batch = 20;
  bool Exhausted = false;
};
SequentialRun SequentialOf(const SequentialArgs& args, std::int32_t limit);
std::string SequentialText(const SequentialRun& s);
nlohmann::ordered_json SequentialJson(const SequentialRun& s);
// The verdict a sequential stop gives.
std::string SequentialVerdict(const SequentialRun& s);

// compare's two modes: traces read, or games played.
int CompareTraces(const CompareArgs& args, std::ostream& out, std::ostream& err);
int ComparePlaying(const CompareArgs& args, std::ostream& out, std::ostream& err);

}  // namespace zorvel::sim
