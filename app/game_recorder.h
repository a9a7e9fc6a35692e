// The program's record of the games it shows, in the simulator's trace format, and its results
// lines. Every line is formatted into fixed storage: recording allocates nothing in the frame loop.
#pragma once

#include <cstdint>

#include "app/append_file.h"
#include "field/edit_map.h"
#include "flow/game.h"
#include "flow/game_record.h"

namespace zorvel {

// What the record knows of the game it is writing.
struct GameRecorder {
  AppendFile* File;  // null while nothing is recorded
  std::int32_t Game;
  std::int32_t Recorded;  // pieces written so far
  std::int32_t Garbage;   // the garbage interval and look-ahead the record last stated
  std::int32_t LookAhead;
  std::int32_t Lines;
  PieceRecord Piece;
  char Line[kTraceLineCapacity];
};

// The game's first line: its number, the run's seed, the settings in force and the starting layout.
//   {"game":1,"seed":7,"speed":10,"garbage":55,"lookahead":1,"map":[[row 1],...,[row 15]]}
std::size_t FormatStartLine(std::int32_t gameNumber, std::uint64_t seed, const ValuesInForce& settings,
                            const EditMap& map, char (&buffer)[kTraceLineCapacity]);

// A change of the garbage interval or look-ahead, in force from piece `piece`'s lock delay on.
//   {"game":1,"change":12,"garbage":50,"lookahead":2}
std::size_t FormatChangeLine(std::int32_t gameNumber, std::int32_t piece, std::int32_t garbage,
                             std::int32_t lookAhead, char (&buffer)[kTraceLineCapacity]);

// A finished game for the results file: its end line with the seed and the settings in force.
//   {"game":1,"end":"topout","pieces":90,"clears":[5,1,0,0],"seed":7,"speed":10,"garbage":55,"lookahead":1}
std::size_t FormatResultLine(const GameResult& result, std::uint64_t seed, const ValuesInForce& settings,
                             char (&buffer)[kTraceLineCapacity]);

// Starts the record of a game that `game` has just been reset for.
void RecordGameStart(GameRecorder& recorder, const Game& game, std::int32_t gameNumber, std::uint64_t seed,
                     const EditMap& map);

// After every PlayStep: a settings change, then a piece whose clear phase has just ended.
void RecordAfterStep(GameRecorder& recorder, const Game& game);

// The game's end line.
void RecordGameEnd(GameRecorder& recorder, const Game& game, GameEnd end);

// The result of `game` as the record's end line and the results file state it.
GameResult ResultOf(const Game& game, std::int32_t gameNumber, std::int32_t lines, GameEnd end);

}  // namespace zorvel
