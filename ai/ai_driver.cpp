// Placeholder until the AI lands: drops every piece straight from its spawn position.
#include "ai/ai_driver.h"

#include "field/movement.h"
#include "flow/game.h"

namespace zorvel {

void AiPlacePiece(Game& game) {
  game.Piece.Rotation = 1;
  game.Piece.Column = kSpawnColumn;
  game.Piece.Row = SpawnRow(game.Piece.Kind);
  DropPiece(game);
}

}  // namespace zorvel
