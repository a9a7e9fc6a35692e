// The record of a game, piece by piece: what the simulator's trace, the program's record and the web
// page's record all write, so a game's seed and the trace format exist once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "field/playfield.h"
#include "flow/game.h"

namespace zorvel {

// One placed piece, as the trace records it.
struct PieceRecord {
  std::int32_t Game;
  std::int32_t Piece;  // PieceCount after the spawn
  std::int32_t Kind;
  std::int32_t Next[2];  // queue slot 1 and the kind after it, at decision time
  std::int32_t Rotation;
  std::int32_t Column;
  std::int32_t Row;         // resting reference row
  std::int32_t Cleared;     // rows this piece removed
  std::int32_t GarbageGap;  // gap column of a garbage row raised after it; 0 for none
  Playfield Board;          // after the clear phase and any garbage row
};

// How a game ended: a spawn found no room; the simulator's piece limit; the program's control
// panel left the game for the title or the editor.
enum class GameEnd : std::int32_t { TopOut, MaxPieces, Stopped };

struct GameResult {
  std::int32_t Game = 0;
  std::int32_t Pieces = 0;  // PieceCount at the end; a failed spawn counts
  std::int32_t Lines = 0;
  std::int32_t Clears[5] = {};  // 1..4
  GameEnd End = GameEnd::MaxPieces;
};

const char* GameEndName(GameEnd end);

// Game g's seed (g from 1): the run's seed mixed with g.
std::uint64_t GameSeed(std::uint64_t seed, std::int32_t game);

// A run's seed as the command lines take it: plain decimal, 0 to 18446744073709551615; nothing for
// anything else ("-1", "0x10", "+5", empty, too large).
std::optional<std::uint64_t> ParseRunSeed(std::string_view text);

// What a front end says when ParseRunSeed refuses `text` given to `option`.
std::string BadSeedMessage(std::string_view option, std::string_view text);

// The record of the piece whose clear phase (and any garbage row) `game` has just finished:
// call it on the frame that leaves the game in Spawn with the piece counted. `cleared` is the
// number of rows the piece removed (the marks outlive the removal: MarkedRowCount).
void CapturePieceRecord(const Game& game, std::int32_t gameNumber, std::int32_t cleared, PieceRecord& record);

// Trace lines, "\n" included, formatted into `buffer`; returns the length.
inline constexpr std::size_t kTraceLineCapacity = 4096;
std::size_t FormatPieceLine(const PieceRecord& record, char (&buffer)[kTraceLineCapacity]);
std::size_t FormatEndLine(const GameResult& result, char (&buffer)[kTraceLineCapacity]);

}  // namespace zorvel
