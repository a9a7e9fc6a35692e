// Trying the placements of the piece on the screen against the AI's choice: a ghost moved over the
// placements, with its score, its rank among all of them and the terms where it differs.
#pragma once

#include <cstdint>

#include "ai/placement_explain.h"
#include "app/input.h"
#include "app/watch.h"
#include "flow/game.h"

namespace zorvel {

// Off at start-up and at every game's start. Works on a copy of the position: the game, the
// timeline and a replay never see it.
struct TrialState {
  bool On;
  bool WasPaused;            // the pause the trial found, given back when it is left
  Game Position;             // the position shown, with the piece to place at its start
  PlacementTrial Try;        // the ghost's placement against the AI's choice
  DecisionReport Decision;   // the AI's choice and best alternatives, as its view reports a decision
  std::int32_t MouseColumn;  // the play-area column under the mouse in the last frame; 0 none
};

// The position in which a trial places a piece, from the game as shown: between two pieces (or
// before the first) the next piece spawned on the copy; a landed piece taken back to its start.
// False where no piece is to be placed (the game-over animation).
bool TrialPosition(const Game& shown, Game& position);

// T starts a trial where `mayStart` (paused, or in a replay) or leaves it; Escape leaves it too.
// In a trial Left and Right move the ghost a column, Up and X turn it, and the mouse moved over a
// play-area column puts the ghost's left edge there; the game is paused throughout and leaving
// gives back the pause that was found. Each key acts on the frame it goes down; Left and Right
// also repeat while held, as on the timeline. True while a trial is on: the game holds and the
// other keys are the trial's.
bool TrialInput(const KeyHoldCounters& keys, const MouseSample& mouse, bool mayStart, const Game& shown,
                WatchState& watch, TrialState& trial);

}  // namespace zorvel
