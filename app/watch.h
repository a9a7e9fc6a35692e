// Aids for watching the AI at play: pause and single steps during a game.
#pragma once

#include <cstdint>

#include "app/input.h"
#include "flow/game.h"
#include "flow/settings.h"
#include "platform/canvas.h"

namespace zorvel {

// Off at start-up and at every game's start.
struct WatchState {
  bool Paused;
};

// What a Playing frame does with the game.
enum class PlayingStep {
  Run,       // one PlayStep, as always
  Hold,      // paused: the game stands still
  OnePiece,  // paused, N: on until the next piece has landed, then paused again
};

// P toggles the pause, N steps while paused; both act on the frame a key goes down.
PlayingStep PlayingInput(const KeyHoldCounters& keys, WatchState& watch);

// Runs the game's frames within this one until the next piece has been spawned and placed (or a
// blocked spawn starts the game-over animation). Does nothing during the game-over animation,
// where there is no piece left to place. Returns the number of PlayStep calls made.
std::int32_t StepOnePiece(Game& game, AppState& appState, GameSettings& settings, PanelRequests& requests);

// Drawn over the play screen; draws nothing while the game runs unpaused.
void DrawWatch(Canvas& canvas, const WatchState& watch);

// Where "Pause" goes: over the cell area, below "Ready" and "Go".
inline constexpr std::int32_t kPauseTextX = 150;
inline constexpr std::int32_t kPauseTextY = 230;

}  // namespace zorvel
