// The AI player's driver: scores every placement of the falling piece and drops it at the best.
#pragma once

namespace zorvel {

struct Game;

// Chooses the placement with the lowest score among those whose start position fits (the first
// on ties), sets the active piece there at its start row and drops it.
void AiPlacePiece(Game& game);

}  // namespace zorvel
