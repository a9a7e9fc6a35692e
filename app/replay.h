// Watching a recorded game: the record's pieces placed by the game's own rules, each checked
// against its line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "field/edit_map.h"
#include "files/safe_file.h"
#include "flow/game.h"
#include "flow/game_record.h"
#include "flow/settings.h"

namespace zorvel {

// A change of the garbage interval or look-ahead, in force from a piece's lock delay on.
struct RecordedChange {
  std::int32_t Piece;
  std::int32_t Garbage;
  std::int32_t LookAhead;
};

// One game of a record, read whole before the window opens.
struct RecordedGame {
  std::string Path;
  FileId File;  // the record's identity, so that no output of the run overwrites it
  std::int32_t Game = 0;
  bool HasStart = false;  // the program's records start each game with its seed, settings and layout
  std::uint64_t Seed = 1;
  std::int32_t Garbage = 55;
  std::int32_t LookAhead = 1;
  EditMap Map{};
  std::vector<PieceRecord> Pieces;  // [0] is piece 1
  std::vector<RecordedChange> Changes;
  bool HasEnd = false;
  GameEnd End = GameEnd::TopOut;
};

// Reads game `game` of the record at `path` (0: the first game in it). A record without a game's
// start line (the simulator's trace) plays from `seedWithoutStart`, the garbage interval its
// garbage rows show and the `mapWithoutStart` layout. False with a one-line `error` when the file
// cannot be read, is not a record, or holds no such game.
bool ReadRecordedGame(const std::string& path, std::int32_t game, std::uint64_t seedWithoutStart,
                      const EditMap& mapWithoutStart, RecordedGame& recorded, std::string& error);

// The state of a replay while it runs; fixed size.
struct ReplayRun {
  const RecordedGame* Recorded;
  std::int32_t NextChange;  // index into Recorded->Changes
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
