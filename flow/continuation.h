// A game that plays on from another game's position: what of that game carries on.
#pragma once

#include <cstdint>

#include "flow/game.h"

namespace zorvel {

// The position after a finished piece: the board, both bags, the random source's state and the
// counters, so that the bags, the garbage gaps, the garbage rhythm and the piece numbers go on as
// they would have in the game it comes from.
struct ContinuedPosition {
  Playfield Board;       // rows 1..20 count; the rest stays empty
  PieceQueue Queue;      // slots 1..14, the next piece to spawn in slot 1
  std::uint64_t Random;  // RandomSource::State
  std::int32_t Pieces;   // PieceCount
  ClearCounts Clears;
};

// The position of `game` as it stands between two pieces (in Spawn, its latest piece finished).
ContinuedPosition PositionOf(const Game& game);

// `game`, just reset with the settings it is to play with, starts from `from`: its first frame
// spawns the next piece, without a ready countdown.
void ContinueFrom(Game& game, const ContinuedPosition& from);

// Lines the clear counts stand for.
std::int32_t ClearedRows(const ClearCounts& clears);

}  // namespace zorvel
