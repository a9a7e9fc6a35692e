// libFuzzer target for the record readers: game by game, strictly (traces) and leniently (the
// window's records), and the replay's reader with the replay of whatever it accepts.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "app/recorded_game.h"
#include "app/replay.h"
#include "record/record_io.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

using zorvel::fuzz::Check;
using zorvel::fuzz::OneLine;

void ReadEveryGame(const std::string& path, zorvel::RecordGameReader::Mode mode) {
  zorvel::RecordGameReader reader(mode);
  std::string error;
  Check(reader.Open(path, error), "a readable file does not open");
  zorvel::RecordGame game;
  std::int32_t last = 0;
  while (reader.Next(game)) {
    // A continued game's pieces count on from its start.
    for (std::size_t k = 0; k < game.Pieces.size(); ++k)
      Check(game.Pieces[k].Piece == game.PiecesBefore() + static_cast<std::int32_t>(k) + 1,
            "pieces do not count up from the start");
    if (mode == zorvel::RecordGameReader::Mode::Strict) {
      Check(game.Game > last, "a trace's games go back");
      const std::int32_t pieces = game.LastPiece();
      Check(game.HasEnd && zorvel::PlacedPieces(game.Result, pieces) == pieces,
            "a trace's game ends unchecked");
    }
    last = game.Game;
  }
  if (!reader.Error().empty()) Check(OneLine(reader.Error() + "\n"), "an error of more than one line");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path =
      zorvel::fuzz::InputFile(std::string_view(reinterpret_cast<const char*>(data), size));
  ReadEveryGame(path, zorvel::RecordGameReader::Mode::Strict);
  ReadEveryGame(path, zorvel::RecordGameReader::Mode::Lenient);

  zorvel::RecordedGame recorded;
  std::string error;
  if (!zorvel::ReadRecordedGame(path, 0, std::nullopt, zorvel::EditMap{}, recorded, error)) {
    Check(OneLine(error + "\n"), "a refused record without a one-line reason");
    return 0;
  }
  // The replay runs by the rules whatever the record says, and stops with a message or agrees.
  zorvel::Game game{};
  zorvel::GameSettings settings{1, zorvel::kGarbageOff, 1, 1};
  zorvel::PanelRequests requests{};
  zorvel::ResetGame(game, settings, requests, recorded.Map);
  zorvel::ReplayRun run;
  zorvel::StartReplay(run, recorded, game, 1, zorvel::kBuiltInSearchWeights);
  zorvel::AppState state = zorvel::AppState::Playing;
  for (int frame = 0; frame < 400 && !run.Disagrees && !run.Agreed && state == zorvel::AppState::Playing;
       ++frame)
    zorvel::ReplayPlayStep(run, game, state, settings, requests);
  Check(std::memchr(run.Message, '\0', sizeof run.Message) != nullptr, "an unended message");
  if (run.Disagrees || run.Agreed) Check(run.Message[0] != '\0', "a replay that stopped without a word");
  Check(std::strchr(run.Message, '\n') == nullptr, "a message of more than one line");
  return 0;
}
