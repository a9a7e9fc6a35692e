#include "app/replay_cursor.h"

#include <algorithm>

#include "base/translation.h"

namespace zorvel {

void StartReplayCursor(ReplayCursor& cursor, const RecordedGame& recorded, std::int32_t fallInterval,
                       const SearchWeights& weights) {
  cursor = ReplayCursor{};
  cursor.Settings = GameSettings{fallInterval, recorded.Garbage, recorded.LookAhead, 1};
  ResetGame(cursor.Play, cursor.Settings, cursor.Requests, recorded.Map);
  StartReplay(cursor.Run, recorded, cursor.Play, fallInterval, weights);
  cursor.State = AppState::Playing;
}

bool ShowsPiece(const RecordedGame& recorded, std::int32_t piece, std::string& error) {
  // A game continued from another's position shows that position as its first.
  const std::int32_t first = std::max(1, recorded.Record.PiecesBefore());
  const std::int32_t last = recorded.Record.LastPiece();
  if (piece >= first && piece <= last) return true;
  error = Formatted(Tr("game %d has pieces %d to %d, not %d"), recorded.Game, first, last, piece);
  return false;
}

bool StepToPiece(ReplayCursor& cursor, std::int32_t piece, std::string& error) {
  const RecordedGame& recorded = *cursor.Run.Recorded;
  if (!ShowsPiece(recorded, piece, error)) return false;
  // A piece takes at most a ready countdown, a lock delay and a clear of 60 frames each; the
  // bound only guards against a game that stopped moving.
  std::int32_t idle = 0;
  std::int32_t count = cursor.Play.PieceCount;
  while (cursor.Run.Checked < piece && !cursor.Run.Disagrees && !cursor.Run.Finished &&
         cursor.State == AppState::Playing && idle < 1000) {
    ReplayPlayStep(cursor.Run, cursor.Play, cursor.State, cursor.Settings, cursor.Requests);
    idle = cursor.Play.PieceCount == count ? idle + 1 : 0;
    count = cursor.Play.PieceCount;
  }
  if (cursor.Run.Checked == piece && cursor.Play.Phase == PlayPhase::Spawn) return true;
  if (cursor.Run.Disagrees) {
    error = cursor.Run.Message;
  } else if (cursor.Run.Checked > piece) {
    error = Formatted(Tr("piece %d has passed: pieces go forward only"), piece);
  } else {
    error = Formatted(Tr("game %d: the replay stopped before piece %d"), recorded.Game, piece);
  }
  return false;
}

}  // namespace zorvel
