// Weight files: the AI evaluation's weights and thresholds as one flat JSON object, by name, as
// the simulator, the window and the page read them.
#pragma once

#include <string>

#include "ai/evaluation_weights.h"
#include "files/safe_file.h"

namespace zorvel {

// Reads a weight file: every name of kWeightFields exactly once, each an integer within its
// range, and nothing else. False with "PATH: why", naming the key, in `error`. `id` (may be null)
// receives the file's identity.
bool ReadWeightsFile(const std::string& path, EvaluationWeights& weights, FileId* id, std::string& error);

// The weights as a weight file: one name a line, in the table's order.
std::string WeightsJson(const EvaluationWeights& weights);

// What records and traces call a set: the TextDigest of its weight file.
std::string WeightsDigest(const EvaluationWeights& weights);

}  // namespace zorvel
