/*
 * Copies a game's board, queue, random state and counters between pieces, and loads them into
 * another game so that it carries on from there.
 */
#include "flow/continuation.h"

#include "base/assert.h"

namespace zorvel {

ContinuedPosition PositionOf(const Game& game) {
  ZORVEL_ASSERT(game.Phase == PlayPhase::Spawn);
  ContinuedPosition position{};
  for (std::int32_t c = 1; c <= kColumns; ++c)
    for (std::int32_t r = 1; r <= kRows; ++r) position.Board.Cells[c][r] = game.Field.Cells[c][r];
  position.Queue = game.Queue;
  position.Random = game.Random.State;
  position.Pieces = game.PieceCount;
  position.Clears = game.Clears;
  return position;
}

void ContinueFrom(Game& game, const ContinuedPosition& from) {
  for (std::int32_t c = 1; c <= kColumns; ++c) {
    // Rows above kRows, up to kGridRows - 1, are emptied, not copied, since the position keeps
    // only rows 1..kRows.
    for (std::int32_t r = 1; r < kGridRows; ++r)
      game.Field.Cells[c][r] = r <= kRows ? from.Board.Cells[c][r] : kEmptyCell;
  }
  game.Queue = from.Queue;
  game.Random.State = from.Random;
  game.PieceCount = from.Pieces;
  game.Clears = from.Clears;
  // With the marks cleared and the phase at Spawn, the next PlayStep spawns at once and skips
  // Ready.
  game.Marks = RowMarks{};
  game.Phase = PlayPhase::Spawn;
}

std::int32_t ClearedRows(const ClearCounts& clears) {
  std::int32_t rows = 0;
  // Each n-row clear stands for n rows: Counts[1] = 3 and Counts[4] = 2 give 3 + 8 = 11.
  for (std::int32_t n = 1; n <= kCountedClears; ++n) rows += n * clears.Counts[n];
  return rows;
}

}  // namespace zorvel
