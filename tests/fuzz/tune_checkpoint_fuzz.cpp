// libFuzzer target for tune's checkpoint reader (--resume, --shard, --from): any bytes are read or
// refused with a one-line reason. A checkpoint read writes back as one that reads the same and that
// the report reads as a history, and a run resumed from it, where that is cheap to play, ends
// without a fault.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

#include "tests/fuzz/fuzz_input.h"
#include "tools/sim/sim_cli.h"
#include "tools/sim/sim_options.h"
#include "tools/sim/sim_tune.h"

namespace {

// Pieces a resumed run may still play per input; more would slow the fuzzing to a crawl.
constexpr double kCheapPieces = 200;

double PiecesLeft(const zorvel::sim::TuneSettings& s, const zorvel::sim::TuneState& state) {
  const double games =
      double(s.Generations - state.Generation) * (double(s.Population) + 1) * s.Games + 2.0 * s.CompareGames;
  return games * s.MaxPieces;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using zorvel::fuzz::Check;
  using zorvel::fuzz::Fault;
  namespace sim = zorvel::sim;
  const std::string& path =
      zorvel::fuzz::InputFile(std::string_view(reinterpret_cast<const char*>(data), size), ".json");
  sim::TuneSettings settings;
  sim::TuneState state;
  try {
    sim::ReadCheckpoint(path, settings, state);
  } catch (const sim::InputError& e) {
    Check(zorvel::fuzz::OneLine(e.Message + "\n"), "a refused checkpoint without a one-line reason");
    return 0;
  }

  // Written as tune writes it, it reads the same, and the report takes it for a history.
  const nlohmann::ordered_json written = sim::CheckpointJson(settings, state);
  zorvel::fuzz::InputFile(written.dump(1) + "\n", ".json");
  sim::TuneSettings again;
  sim::TuneState againState;
  try {
    sim::ReadCheckpoint(path, again, againState);
    Check(sim::ReadTuneHistory(path).has_value(), "a written checkpoint is no history to the report");
  } catch (const sim::InputError&) {
    Fault("a written checkpoint is refused");
  }
  Check(sim::CheckpointJson(again, againState) == written, "a written checkpoint reads as another");

  if (PiecesLeft(settings, state) > kCheapPieces) return 0;
  const std::string weightsOut = path + ".weights.json";
  const char* argv[] = {"zorvel-sim",       "tune",      "--resume", "--out", path.c_str(), "--weights-out",
                        weightsOut.c_str(), "--threads", "1",        nullptr};
  std::ostringstream out;
  std::ostringstream err;
  const int code = sim::SimMain(static_cast<int>(std::size(argv)) - 1, argv, out, err);
  // Sets tied at the piece limit stop a run as it should (short games often reach it).
  Check(code == 0 || code == sim::kExitTiedAtTheLimit,
        "a resumed run of a checkpoint that reads does not end well");
  return 0;
}
