// Turns a game's steps into record lines: the desktop program's record, the simulator's traces and
// the page's record all come from here. Every line is formatted into the recorder's own fixed
// buffer, so recording allocates nothing in the frame loop.
#pragma once

#include <cstddef>
#include <cstdint>

#include "field/edit_map.h"
#include "flow/game.h"
#include "record/record_lines.h"

namespace zorvel {

// Where the lines go: a file, a trace stream, the page. Write may be null: nothing is written, the
// counts are still kept.
struct LineSink {
  void (*Write)(void* context, const char* line, std::size_t length) = nullptr;
  void* Context = nullptr;
};

struct GameRecorder {
  LineSink Sink;
  std::int32_t Game;
  std::int32_t Recorded;  // pieces recorded so far
  std::int32_t Garbage;   // the garbage interval and look-ahead the record last stated
  std::int32_t LookAhead;
  std::int32_t Rows;  // rows the recorded pieces removed
  PieceRecord Piece;
  RecordLineBuffer Line;
};

// The record of the piece whose clear phase (and any garbage row) `game` has just finished: call it
// on the frame that leaves the game in Spawn with the piece counted. `cleared` is the number of rows
// the piece removed (the marks outlive the removal: MarkedRowCount).
void CapturePieceRecord(const Game& game, std::int32_t gameNumber, std::int32_t cleared, PieceRecord& record);

// The start line of a game that `game` has just been reset for, and the recorder made ready for it.
// `weights`, the digest of the AI's weights, goes into the line unless empty (a trace's run line
// states it once for all its games). A game that plays on from game `fromGame`'s position
// (ContinueFrom) states that position; 0 for a game that starts afresh.
void RecordGameStart(GameRecorder& recorder, const Game& game, std::int32_t gameNumber, std::uint64_t runSeed,
                     const EditMap& map, const char* weights = "", std::int32_t fromGame = 0);

// After every PlayStep: a settings change, then a piece whose clear phase has just ended.
void RecordAfterStep(GameRecorder& recorder, const Game& game);

// The game's end line; returns the result it states.
GameResult RecordGameEnd(GameRecorder& recorder, const Game& game, GameEnd end);

}  // namespace zorvel
