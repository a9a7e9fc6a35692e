// Weight files: the AI evaluation's weights and thresholds as one flat JSON object, by name.
#pragma once

#include <CLI/CLI.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "ai/placement_search.h"
#include "files/safe_file.h"

namespace zorvel::sim {

// Reads a weight file: every name of kWeightFields exactly once, each an integer within its
// range, and nothing else. False with "PATH: why", naming the key, in `error`. `id` (may be null)
// receives the file's identity.
bool ReadWeightsFile(const std::string& path, EvaluationWeights& weights, FileId* id, std::string& error);

// The search's weights from the weight file `path`, or the game's own when `path` is empty; the
// file's identity joins `inputs`. A bad file throws InputError.
SearchWeights WeightsOption(const std::string& path, std::vector<FileId>& inputs);

// The weights as a weight file: one name a line, in the table's order.
std::string WeightsJson(const EvaluationWeights& weights);

// The weights subcommand takes no options.
struct WeightsArgs {};

void AddWeightsCommand(CLI::App& command, WeightsArgs& args);

// Exit code: 0, or 1 when the weights cannot be written (one line on `err`).
int RunWeights(const WeightsArgs& args, std::ostream& out, std::ostream& err);

}  // namespace zorvel::sim
