// The simulator's --weights options and its weights subcommand.
#pragma once

#include <CLI/CLI.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "ai/placement_search.h"
#include "ai/weights_file.h"
#include "files/safe_file.h"

namespace zorvel::sim {

// The search's weights from the weight file `path`, or the game's own when `path` is empty; the
// file's identity joins `inputs`. A bad file throws InputError.
SearchWeights WeightsOption(const std::string& path, std::vector<FileId>& inputs);

// The weights subcommand takes no options.
struct WeightsArgs {};

void AddWeightsCommand(CLI::App& command, WeightsArgs& args);

// Exit code: 0, or 1 when the weights cannot be written (one line on `err`).
int RunWeights(const WeightsArgs& args, std::ostream& out, std::ostream& err);

}  // namespace zorvel::sim
