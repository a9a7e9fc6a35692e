/*
 * Implements the simulator's weights handling. WeightsOption loads a weight file into search
 * weights, or returns the built-in ones for an empty path. RunWeights prints the built-in weights
 * as a weight file.
 */
#include "tools/sim/sim_weights.h"

#include <cerrno>
#include <cstring>

#include "tools/sim/sim_options.h"

namespace zorvel::sim {

SearchWeights WeightsOption(const std::string& path, std::vector<FileId>& inputs) {
  if (path.empty()) return kBuiltInSearchWeights;
  EvaluationWeights weights;
  std::string error;
  if (!ReadWeightsFile(path, weights, &inputs.emplace_back(), error)) throw InputError{error};
  return SearchWeights(weights);
}

void AddWeightsCommand(CLI::App& command, WeightsArgs& /*args*/) {
  command.description("Print the AI's built-in weights and thresholds as a weight file for --weights.");
}

int RunWeights(const WeightsArgs& /*args*/, std::ostream& out, std::ostream& err) {
  // The explicit flush surfaces a write failure before success is reported.
  if (out << WeightsJson(kBuiltInWeights) && out.flush()) return 0;
  err << "zorvel-sim: cannot write the weights: " << std::strerror(errno) << "\n";
  return kExitFailure;
}

}  // namespace zorvel::sim
