// Watching a recorded game: the record's pieces placed by the game's own rules, each checked
// against its line.
#pragma once

#include <cstdint>

#include "ai/placement_search.h"
#include "app/app_state.h"
#include "app/recorded_game.h"
#include "flow/game.h"
#include "flow/settings.h"

namespace zorvel {

// The state of a replay while it runs; fixed size.
struct ReplayRun {
  const RecordedGame* Recorded;
  const SearchWeights* Weights;  // the AI's, where the game's own play places a piece
  std::int32_t NextChange;       // index into Recorded->Record.Changes
  std::int32_t Checked;          // pieces whose lines agreed to the end
  bool Finished;                 // the record has no more pieces
  bool Disagrees;
  bool Agreed;  // the replay came to the record's end with every piece agreeing
  // Once it has stopped: every field that differs, naming the game and the piece, or how many
  // pieces agreed. Emptied once told.
  char Message[640];
};

// Resets `game` for the replay: the recorded seed, garbage interval, look-ahead and layout; the
// fall interval stays the one given. The game's own play is the AI's with `weights` (kept by
// reference), which CheckReplayWeights has found to be the record's.
void StartReplay(ReplayRun& run, const RecordedGame& recorded, Game& game, std::int32_t fallInterval,
                 const SearchWeights& weights);

// PlayStep with the recorded placement in place of the AI's, each piece placed only where it
// gives its line. Where the recorded placement does not, the game's own (its AI's) may; where
// neither does, the replay stops (Disagrees) naming every field that differs from the nearer of
// the two. Stops (Finished) instead of going on past the record; at the record's end, or a
// top-out after its last piece, the replay has agreed (Agreed) and the message says so.
void ReplayPlayStep(ReplayRun& run, Game& game, AppState& appState, GameSettings& settings,
                    PanelRequests& requests);

}  // namespace zorvel
