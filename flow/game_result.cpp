/*
 * Names how a game ended and builds a GameResult from a game's counters, copying clear counts 1..4
 * and taking the removed rows from the caller.
 */
#include "flow/game_result.h"

namespace zorvel {

const char* GameEndName(GameEnd end) {
  switch (end) {
    case GameEnd::TopOut:
      return "topout";
    case GameEnd::MaxPieces:
      return "max-pieces";
    case GameEnd::Stopped:
      return "stopped";
  }
  return "unknown";
}

GameResult ResultOf(const Game& game, std::int32_t gameNumber, std::int32_t rows, GameEnd end) {
  GameResult result;
  result.Game = gameNumber;
  result.Pieces = game.PieceCount;
  result.Rows = rows;
  // Clears[0] keeps its zero default.
  for (std::int32_t n = 1; n <= 4; ++n) result.Clears[n] = game.Clears.Counts[n];
  result.End = end;
  return result;
}

}  // namespace zorvel
