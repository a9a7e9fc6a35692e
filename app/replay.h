// Watching a recorded game: the record's pieces placed by the game's own rules, each checked
// against its line.
#pragma once

#include <cstdint>

#include "app/app_state.h"
#include "app/recorded_game.h"
#include "flow/game.h"
#include "flow/settings.h"

namespace zorvel {

// The state of a replay while it runs; fixed size.
struct ReplayRun {
  const RecordedGame* Recorded;
  std::int32_t NextChange;  // index into Recorded->Record.Changes
  std::int32_t Checked;     // pieces whose lines agreed to the end
  bool Finished;            // the record has no more pieces
  bool Disagrees;
  char Message[320];  // what differs, naming the game and the piece
};

// Resets `game` for the replay: the recorded seed, garbage interval, look-ahead and layout; the
// fall interval stays the one given.
void StartReplay(ReplayRun& run, const RecordedGame& recorded, Game& game, std::int32_t fallInterval);

// PlayStep with the recorded placement in place of the AI's, and the checks of the line when a
// piece has finished. Stops (Finished or Disagrees) instead of going on past the record.
void ReplayPlayStep(ReplayRun& run, Game& game, AppState& appState, GameSettings& settings,
                    PanelRequests& requests);

}  // namespace zorvel
