// Advances a running game by exactly one frame.
#pragma once

#include "ai/ai_driver.h"
#include "flow/game.h"
#include "flow/settings.h"

namespace zorvel {

// Chooses the falling piece's rotation, column and start row and drops it (sets PieceLanded).
using PlacePieceFn = void (*)(Game& game);

// One frame of play. Writes `appState` only at the end of the game-over animation.
// `placePiece` is the AI driver; tests may pass a fixed placement.
void PlayStep(Game& game, AppState& appState, GameSettings& settings, PanelRequests& requests,
              PlacePieceFn placePiece = AiPlacePiece);

}  // namespace zorvel
