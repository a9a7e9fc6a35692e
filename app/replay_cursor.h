// A recorded game replayed headless to any of its pieces, with the replay's own rules and checks.
#pragma once

#include <cstdint>
#include <string>

#include "app/app_state.h"
#include "app/recorded_game.h"
#include "app/replay.h"
#include "flow/game.h"
#include "flow/settings.h"

namespace zorvel {

// The replayed game and what its frames need; fixed size.
struct ReplayCursor {
  Game Play;
  GameSettings Settings;
  PanelRequests Requests;
  AppState State;
  ReplayRun Run;
};

// The game at its start, played at `fallInterval`, as the window starts a replay (with the AI's
// `weights`, kept by reference).
void StartReplayCursor(ReplayCursor& cursor, const RecordedGame& recorded, std::int32_t fallInterval,
                       const SearchWeights& weights = kBuiltInSearchWeights);

// Whether a replay of the game can show its position at piece `piece`: from piece 1, or from the
// position a continued game started from, to its last piece. False with `error`, "game K has pieces
// F to L, not N".
bool ShowsPiece(const RecordedGame& recorded, std::int32_t piece, std::string& error);

// Plays on, frame by frame, to the position at piece `piece`: the piece placed, its clear phase
// and any garbage row done, the next piece not yet spawned; the queue and counters as they were
// then. Pieces only go forward. False with a one-line `error` when the replay stopped before (a
// line disagreed, or the record has fewer pieces).
bool StepToPiece(ReplayCursor& cursor, std::int32_t piece, std::string& error);

}  // namespace zorvel
