// libFuzzer target for the weight file reader: any bytes read or are refused with a one-line
// reason, and weights read write back as a file that reads to the same weights.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ai/weights_file.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using zorvel::fuzz::Check;
  const std::string& path =
      zorvel::fuzz::InputFile(std::string_view(reinterpret_cast<const char*>(data), size), ".json");
  zorvel::EvaluationWeights weights{};
  std::string error;
  if (!zorvel::ReadWeightsFile(path, weights, nullptr, error)) {
    Check(zorvel::fuzz::OneLine(error + "\n"), "a refused file without a one-line reason");
    return 0;
  }
  zorvel::fuzz::InputFile(zorvel::WeightsJson(weights), ".json");
  zorvel::EvaluationWeights again{};
  Check(zorvel::ReadWeightsFile(path, again, nullptr, error), "written weights do not read");
  Check(again == weights, "written weights read as others");
  return 0;
}
