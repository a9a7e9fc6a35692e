// zorvel-sim tune: searches the AI's weights for a set that plays better, with the noisy
// cross-entropy method (sim_tune_search.h). The state after every generation is a checkpoint
// written whole (sim_tune_checkpoint.h), so a run resumes where it stopped, and a generation's games
// can be played as shards on other machines (sim_tune_shards.h).
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tools/sim/sim_tune_checkpoint.h"
#include "tools/sim/sim_tune_page.h"
#include "tools/sim/sim_tune_search.h"

namespace zorvel::sim {

// The run stopped before a refit because the elite would be picked among sets tied at the piece
// limit (EliteAmongTies); the checkpoint holds the generations before it.
inline constexpr int kExitTiedAtTheLimit = 4;

struct TuneArgs {
  std::string Seed = "1";
  std::string HoldOutSeed;  // parsed by ParseSeed; empty: drawn from the seed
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

// Exit code: 0, 1 when a file cannot be written, or kExitTiedAtTheLimit (each with one line on `err`);
// bad input throws InputError. The progress lines go to `err`.
int RunTune(const TuneArgs& args, std::ostream& out, std::ostream& err);

}  // namespace zorvel::sim
