// Spawning, collision, dropping and locking of the falling piece, on the field's own records: the
// Playfield, the ActivePiece and its two flags, and the piece count. What follows from an outcome
// (a phase, a timer) is the caller's.
#pragma once

#include <cstdint>

#include "field/piece_queue.h"
#include "field/playfield.h"

namespace zorvel {

// Would `piece`'s kind, turned to `rotation` with its reference point at (column, row), overlap a
// wall, the floor, the ceiling or an occupied cell?
bool PieceCollides(const Playfield& field, const ActivePiece& piece, std::int32_t column, std::int32_t row,
                   std::int32_t rotation);

// Moves the piece there if it fits; true when moved. `pieceShown` is true once the piece's cells are
// written into the field in its highlighted code.
bool TryMovePiece(Playfield& field, ActivePiece& piece, bool& pieceShown, std::int32_t column,
                  std::int32_t row, std::int32_t rotation);

// Lowers the piece row by row as far as it goes, then sets `pieceLanded`; does nothing when it is set
// already.
void DropPiece(Playfield& field, ActivePiece& piece, bool& pieceShown, bool& pieceLanded);

enum class SpawnOutcome { Free, Blocked };

// Starts the next piece, the kind in queue slot 1, counting it in `pieceCount`. The new piece is not
// yet shown; a blocked spawn writes it where it stands and reports so.
SpawnOutcome SpawnPiece(Playfield& field, const PieceQueue& queue, ActivePiece& piece, bool& pieceShown,
                        std::int32_t& pieceCount);

// Writes the piece's own kind into its cells for good.
void LockPiece(Playfield& field, const ActivePiece& piece);

}  // namespace zorvel
