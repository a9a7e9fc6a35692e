// How a game ended and what it scored: the record's end line, the simulator's statistics and the
// window's last game all read this one type.
#pragma once

#include <cstdint>

#include "flow/game.h"

namespace zorvel {

// How a game ended: a spawn found no room; the simulator's piece limit; the program's control
// panel left the game for the title or the editor.
enum class GameEnd : std::int32_t { TopOut, MaxPieces, Stopped };
// The ending as records name it: "topout", "max-pieces", "stopped".
const char* GameEndName(GameEnd end);

// A finished game.
struct GameResult {
  std::int32_t Game = 0;
  std::int32_t Pieces = 0;      // PieceCount at the end; a failed spawn counts
  std::int32_t Rows = 0;        // rows removed, from Clears
  std::int32_t Clears[5] = {};  // [1..4]
  GameEnd End = GameEnd::MaxPieces;
};

// The result of `game`, number `gameNumber` of its run, which removed `rows` rows.
GameResult ResultOf(const Game& game, std::int32_t gameNumber, std::int32_t rows, GameEnd end);

}  // namespace zorvel
