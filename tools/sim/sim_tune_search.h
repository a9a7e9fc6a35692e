// Tune's search, the noisy cross-entropy method: each generation samples candidate sets from a
// Gaussian per tuned weight, plays every candidate on the same seeded games, refits the Gaussians to
// the best (the elite) and adds noise so that they do not collapse.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "ai/evaluation_weights.h"
#include "flow/settings.h"
#include "record/record_lines.h"
#include "tools/sim/sim_play.h"

namespace zorvel::sim {

enum class TuneObjective { Pieces, Rows };  // pieces survived, rows per piece; higher is better

// The ranges of tune's own settings, as its options and its checkpoints take them.
inline constexpr SettingRange kGenerationsRange{1, 100000, 1};
inline constexpr SettingRange kPopulationRange{2, 10000, 1};
inline constexpr SettingRange kEliteRange{1, 10000, 1};
inline constexpr SettingRange kCompareGamesRange{0, std::numeric_limits<std::int32_t>::max(), 1};

// What a tuning run searches for and how; a checkpoint holds it, and a resumed run keeps it.
struct TuneSettings {
  std::uint64_t Seed = 1;
  std::int32_t Generations = 10;
  std::int32_t Population = 16;  // sampled sets per generation; the mean set is played besides
  std::int32_t Elite = 4;        // the best of them that the Gaussians are refitted to
  std::int32_t Games = 8;        // games per set, the same seeds for every set of a generation
  std::int32_t MaxPieces = 500;
  std::int32_t LookAhead = 1;
  std::int32_t Garbage = 10;
  TuneObjective Objective = TuneObjective::Pieces;
  double Spread = 0.5;              // a weight's first standard deviation: this share of its size, at least 1
  double Noise = 0.1;               // standard deviation added at every refit, as a share of the first
  std::vector<std::int32_t> Tuned;  // indices into kWeightFields, in the table's order
  EvaluationWeights Start = kBuiltInWeights;
  std::int32_t CompareGames = 100;  // fresh games of the closing comparison; 0 for none
  // The run seed of the closing comparison's games; none: one drawn from Seed, as runs without
  // --holdout-seed and checkpoints written before it have it.
  std::optional<std::uint64_t> HoldOutSeed;
};

// The search's state after `Generation` generations; the other weights stay at the start's.
struct TuneState {
  std::int32_t Generation = 0;
  std::vector<double> Mean;  // per tuned weight
  std::vector<double> Sigma;
  nlohmann::ordered_json History = nlohmann::ordered_json::array();  // one entry per generation
};

// The objective as the checkpoint names it, and as the progress lines and pages say it.
const char* ObjectiveName(TuneObjective objective);
const char* ObjectiveText(TuneObjective objective);

const WeightField& TunedField(const TuneSettings& settings, std::size_t i);

// The tuned weights of `weights`, by name.
nlohmann::ordered_json WeightsObject(const TuneSettings& settings, const EvaluationWeights& weights);

TuneState StartState(const TuneSettings& settings);

// The sets generation `generation` (from 1) plays: [0] the state's mean, rounded, then the
// samples, each weight within its range.
std::vector<EvaluationWeights> Candidates(const TuneSettings& settings, const TuneState& state,
                                          std::int32_t generation);

// The run seed of a generation's games (the same for every candidate), and that of the closing
// comparison's games, which no generation plays: --holdout-seed, or else one drawn from the seed.
std::uint64_t GenerationSeed(const TuneSettings& settings, std::int32_t generation);
std::uint64_t HeldOutSeed(const TuneSettings& settings);

// One game's objective value.
double ObjectiveOf(TuneObjective objective, const GameResult& result);

// The settings' games, played from the run seed `runSeed`.
PlayConfig GameConfig(const TuneSettings& settings, std::uint64_t runSeed);

// A generation's games in all: candidate c's game j is task c * Games + j - 1.
std::int64_t TaskCount(const TuneSettings& settings);

// Plays the evaluations `tasks` of one generation over `threads` threads; the results come in the
// order of `tasks`, whatever the threads did first.
std::vector<GameResult> PlayTasks(const TuneSettings& settings, const std::vector<EvaluationWeights>& sets,
                                  std::uint64_t runSeed, const std::vector<std::int64_t>& tasks,
                                  std::int32_t threads);

// The sampled sets (not the mean set) whose games all reached --max-pieces. Under an objective that
// the limit caps, pieces survived, each of them scores the limit itself, whatever it would have
// survived: they are tied.
std::int32_t SetsAtTheLimit(const TuneSettings& settings, const std::vector<GameResult>& results);

// Whether the elite would be picked among sets tied at the limit: more of them than the elite
// holds. A refit then moves the weights on ties, so tune stops instead.
bool EliteAmongTies(const TuneSettings& settings, std::int32_t setsAtTheLimit);

// Refits the Gaussians to the generation's elite and adds its entry to the history; `results` holds
// every task's game in order. The elite are the best of the sampled sets; the mean set is played on
// the same games to tell where the search stands, and never enters the elite.
void CloseGeneration(const TuneSettings& settings, TuneState& state,
                     const std::vector<EvaluationWeights>& sets, const std::vector<GameResult>& results,
                     double seconds);

}  // namespace zorvel::sim
