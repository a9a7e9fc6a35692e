#include "app/recorded_game.h"

namespace zorvel {

bool ReadRecordedGame(const std::string& path, std::int32_t game,
                      std::optional<std::uint64_t> seedWithoutStart, const EditMap& mapWithoutStart,
                      RecordedGame& recorded, std::string& error) {
  recorded = RecordedGame{};
  std::optional<RunRecord> run;
  if (!ReadRecordGame(path, game, recorded.Record, recorded.File, run, error)) return false;
  recorded.Path = path;
  recorded.Game = recorded.Record.Game;
  if (const std::optional<StartRecord>& start = recorded.Record.Start) {
    recorded.Seed = start->Seed;
    recorded.Garbage = start->Garbage;
    recorded.LookAhead = start->LookAhead;
    recorded.Map = start->Map;
    return true;
  }
  recorded.Map = mapWithoutStart;
  if (run.has_value()) {
    recorded.Seed = run->Seed;
    recorded.Garbage = run->Garbage;
    recorded.LookAhead = run->LookAhead;
    return true;
  }
  recorded.SeedGuessed = !seedWithoutStart.has_value();
  recorded.Seed = seedWithoutStart.value_or(1);
  // Such a trace states no settings: its first garbage row tells the interval.
  for (const PieceRecord& piece : recorded.Record.Pieces) {
    if (piece.GarbageGap != 0) {
      recorded.Garbage = piece.Piece;
      break;
    }
  }
  return true;
}

}  // namespace zorvel
