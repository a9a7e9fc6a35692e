// zorvel-sim tune: searches the AI's weights for a set that plays better, with the noisy
// cross-entropy method. Each generation samples candidate sets from a Gaussian per tuned weight,
// plays every candidate on the same seeded games, refits the Gaussians to the best (the elite)
// and adds noise so that they do not collapse. The state after every generation is a checkpoint
// written whole, so a run resumes where it stopped, and a generation's games can be played as
// shards on other machines.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "ai/evaluation_weights.h"
#include "flow/settings.h"
#include "record/record_lines.h"

namespace zorvel::sim {

enum class TuneObjective { Pieces, Rows };  // pieces survived, rows per piece; higher is better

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
};

// The search's state after `Generation` generations; the other weights stay at the start's.
struct TuneState {
  std::int32_t Generation = 0;
  std::vector<double> Mean;  // per tuned weight
  std::vector<double> Sigma;
  nlohmann::ordered_json History = nlohmann::ordered_json::array();  // one entry per generation
};

TuneState StartState(const TuneSettings& settings);

// The sets generation `generation` (from 1) plays: [0] the state's mean, rounded, then the
// samples, each weight within its range.
std::vector<EvaluationWeights> Candidates(const TuneSettings& settings, const TuneState& state,
                                          std::int32_t generation);

// The run seed of a generation's games (the same for every candidate), and that of the closing
// comparison's games, which no generation plays.
std::uint64_t GenerationSeed(const TuneSettings& settings, std::int32_t generation);
std::uint64_t HeldOutSeed(const TuneSettings& settings);

// One game's objective value.
double ObjectiveOf(TuneObjective objective, const GameResult& result);

// The checkpoint: the settings, the state and the history, as --out holds it.
nlohmann::ordered_json CheckpointJson(const TuneSettings& settings, const TuneState& state);

// Reads a checkpoint back (--resume, --shard, --from): every setting and the state within the ranges
// a run starts from, the history one entry per generation. Anything else throws InputError, one line
// naming `path`.
void ReadCheckpoint(const std::string& path, TuneSettings& settings, TuneState& state);

struct TuneArgs {
  std::string Seed = "1";
  TuneSettings Settings;
  std::string Objective = "pieces";
  std::vector<std::string> Names;  // weights to tune; empty: all
  std::string StartWeights;        // a weight file to start from; empty: the built-in set
  std::int32_t Threads = 0;        // 0: all cores
  std::string Out = "tune.json";
  std::string WeightsOut = "tuned-weights.json";
  bool Resume = false;
  std::string Shard;                // "K/N": play only this share of the next generation's games
  std::string Evaluations;          // with --shard: where its results go
  std::vector<std::string> From;    // shard results that together close the next generation
  std::vector<CLI::Option*> Given;  // the options that set TuneSettings, to tell if given
};

void AddTuneCommand(CLI::App& command, TuneArgs& args);

// Exit code: 0, or 1 when a file cannot be written (one line on `err`); bad input throws
// InputError. The progress lines go to `err`.
int RunTune(const TuneArgs& args, std::ostream& out, std::ostream& err);

// A tuning history (tune's --out) read for the report; nothing when `path` holds something else,
// such as a trace. A history that cannot be read throws InputError.
std::optional<nlohmann::ordered_json> ReadTuneHistory(const std::string& path);

// The report's page of tuning histories: each one's learning curve, the scores of the mean set,
// of the best set and of the elite per generation.
std::string LearningCurvePage(const std::vector<std::string>& paths,
                              const std::vector<nlohmann::ordered_json>& histories,
                              std::string_view chartLibrary);

}  // namespace zorvel::sim
