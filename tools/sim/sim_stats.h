// The statistics of comparing two configurations game by game, and the per-game measures every
// tool reads the same way.
//
// Methods: a continuous measure's difference is the mean of the paired differences with Student's t
// interval and two-sided paired t-test; a yes/no outcome (topping out) takes McNemar's exact test
// (two-sided binomial test on the discordant pairs) and the exact interval that inverts it, given
// the discordant pairs; survival to the piece limit takes the Kaplan-Meier estimate and its median.
// Distributions are Boost.Math's.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "record/record_lines.h"

namespace zorvel::sim {

// What a user reads about the measures: each definition has its one home here, and the text, the
// JSON and the report page all print it from here.
inline constexpr std::string_view kPiecesSurvivedDefinition =
    "pieces placed before the game ended (a top-out's failed spawn is not placed), a game that reached "
    "the piece limit counting as the limit, censored there";
inline constexpr std::string_view kCensoredDefinition =
    "censored: the game reached the piece limit without topping out, so it would have survived at least "
    "that long";
inline constexpr std::string_view kZorvelRateDefinition =
    "zorvels (four-row clears) per 100 pieces placed in a game (a game that placed no piece has none and "
    "is left out)";
// Rows per piece is bookkeeping, not play: every piece brings 4 cells, every garbage row 9 and every
// removed row takes 10, so it follows from the garbage supplied and the cells left on the last board.
inline constexpr std::string_view kRowsPerPieceDefinition =
    "a game's removed rows over its pieces placed, a description only: 10 x rows = 4 x pieces placed + "
    "9 x garbage rows - cells left on the board, so the garbage supplied and the last board fix it";

// Pieces a game placed before it ended: a top-out's failed spawn is counted in Pieces but not
// placed. A game that reached the piece limit survived at least this long (it is censored there).
double PiecesSurvived(const GameResult& r);
// Rows removed per piece placed in one game (0 when none was placed).
double RowsPerPiece(const GameResult& r);
// Zorvels per 100 pieces placed; nothing when the game placed none. Its own pieces build a zorvel's
// four rows (a garbage row's gap lies in a column of its own), so unlike the share of rows, garbage
// rows supplied do not count in it.
std::optional<double> ZorvelRate(const GameResult& r);
bool ToppedOut(const GameResult& r);
// The game ended at the piece limit, not by topping out.
bool Censored(const GameResult& r);

// The per-game measures every tool takes the same way: compare's and tune's --measure/--objective
// names, JSON keys, what they mean and which way is better. Top-out is a yes/no outcome and not one
// of them. Height and holes over a game's pieces are not among them: each garbage row raises the
// stack by one and brings its gap, so with unequal garbage they would count the supply.
enum class GameMeasureId { PiecesSurvived, ZorvelRate, RowsPerPiece };
struct GameMeasure {
  GameMeasureId Id;
  std::string_view Option;  // as --measure and --objective take it
  std::string_view Key;     // JSON
  std::string_view Name;    // as the text shows it
  std::string_view Definition;
  bool HigherIsBetter;
  bool Verdict;  // may carry a verdict; rows per piece is a description only
  int Digits;    // decimals shown
};
inline constexpr GameMeasure kGameMeasures[] = {
    {GameMeasureId::PiecesSurvived, "pieces", "pieces_survived", "pieces survived", kPiecesSurvivedDefinition,
     true, true, 1},
    {GameMeasureId::ZorvelRate, "zorvels", "zorvel_rate", "zorvel rate", kZorvelRateDefinition, true, true,
     2},
    {GameMeasureId::RowsPerPiece, "rows", "rows_per_piece", "rows per piece", kRowsPerPieceDefinition, true,
     false, 4},
};
const GameMeasure& MeasureOf(GameMeasureId id);
// The measure `option` names, or null.
const GameMeasure* FindGameMeasure(std::string_view option);
// One game's value of the measure; nothing where the game has none (see the definitions).
std::optional<double> GameValue(GameMeasureId id, const GameResult& r);

// The usual median: the middle value, or the mean of the two middle ones.
double Median(std::vector<double> values);

inline constexpr double kConfidence = 0.95;

// Paired differences b - a of a continuous measure.
struct PairedMean {
  std::int64_t Count = 0;
  double MeanA = 0;
  double MeanB = 0;
  double Mean = 0;  // mean of b - a
  double Low = 0;   // t interval of the mean difference at the level asked; equal to Mean below 2 pairs
  double High = 0;
  double P = 1;  // two-sided paired t-test of a zero mean difference; 1 below 2 pairs
};
PairedMean PairedT(const std::vector<double>& a, const std::vector<double>& b,
                   double confidence = kConfidence);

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
  // Given the discordant pairs, the difference is their share times (2 p - 1), p the chance that
  // B is the one with the outcome: the exact (Clopper-Pearson) interval of p, so carried over,
  // leaves out 0 exactly when the exact test below rejects at the same level. [0, 0] without
  // discordant pairs.
  double Low = 0;
  double High = 0;
  double P = 1;  // McNemar's exact test, two-sided: twice the smaller binomial tail, at most 1
};
PairedRates PairedProportions(const std::vector<bool>& a, const std::vector<bool>& b,
                              double confidence = kConfidence);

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
// The median of a Kaplan-Meier curve: the first time at which it is at or below one half; nothing
// ("not reached") when it stays above one half, as it does when most games reach the piece limit.
std::optional<double> KaplanMeierMedian(const std::vector<SurvivalStep>& steps);
inline constexpr std::string_view kNotReached = "not reached";

}  // namespace zorvel::sim
