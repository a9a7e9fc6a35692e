// Advances a running game by exactly one frame.
#pragma once

#include "flow/game.h"
#include "flow/settings.h"

namespace zorvel {

// Chooses the falling piece's rotation, column and start row and drops it (sets PieceLanded).
using PlacePieceFn = void (*)(Game& game);

// What a frame of play tells its caller.
enum class PlayOutcome : std::int32_t {
  Playing = 0,           // the game goes on
  GameOverFinished = 1,  // the game-over animation has ended; the game starts over from Ready
};

// One frame of play. `placePiece` places each new piece: the program and the simulator pass the
// AI driver, tests may pass a fixed placement.
PlayOutcome PlayStep(Game& game, GameSettings& settings, PanelRequests& requests, PlacePieceFn placePiece);

}  // namespace zorvel
