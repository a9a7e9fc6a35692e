// Spawning, collision, dropping and locking of the falling piece.
#pragma once

#include <cstdint>

namespace zorvel {

struct Game;

// Would the active piece's kind, turned to `rotation` with its reference point at (column, row),
// overlap a wall, the floor, the ceiling or an occupied cell?
bool PieceCollides(const Game& game, std::int32_t column, std::int32_t row, std::int32_t rotation);

// Moves the piece there if it fits; true when moved.
bool TryMovePiece(Game& game, std::int32_t column, std::int32_t row, std::int32_t rotation);

// Lowers the piece row by row as far as it goes, then sets PieceLanded.
void DropPiece(Game& game);

// Starts the next piece from the queue; a blocked spawn ends the game.
void SpawnPiece(Game& game);

// Writes the piece's own kind into its cells for good.
void LockPiece(Game& game);

}  // namespace zorvel
