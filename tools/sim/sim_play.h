// zorvel-sim play: whole games on the real PlayStep, one piece per frame, with a JSON Lines trace.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "editor/edit_map.h"
#include "field/playfield.h"

namespace zorvel::sim {

struct PlayConfig {
  std::uint64_t Seed = 1;
  std::int32_t Games = 1;
  std::int32_t LookAhead = 1;  // 1 or 2
  std::int32_t Garbage = 55;   // garbage interval in pieces, 5..55 in steps of 5; 55 is none
  std::int32_t MaxPieces = 1000;
  std::int32_t Threads = 1;
  EditMap Map{};  // starting layout of every game
};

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

enum class GameEnd : std::int32_t { TopOut, MaxPieces };

struct GameResult {
  std::int32_t Game = 0;
  std::int32_t Pieces = 0;  // PieceCount at the end; a failed spawn counts
  std::int32_t Lines = 0;
  std::int32_t Clears[5] = {};  // 1..4
  GameEnd End = GameEnd::MaxPieces;
};

// Game g's seed: the run's seed mixed with g.
std::uint64_t GameSeed(std::uint64_t seed, std::int32_t game);

// Receives each placed piece; `context` is passed through.
using PieceSinkFn = void (*)(void* context, const PieceRecord& record);

// Plays game number `game` (1-based) to its end. Allocates nothing.
GameResult PlayGame(const PlayConfig& config, std::int32_t game, PieceSinkFn sink, void* context);

// Trace lines, "\n" included, formatted into `buffer`; returns the length.
inline constexpr std::size_t kTraceLineCapacity = 4096;
std::size_t FormatPieceLine(const PieceRecord& record, char (&buffer)[kTraceLineCapacity]);
std::size_t FormatEndLine(const GameResult& result, char (&buffer)[kTraceLineCapacity]);

struct PlayProgress {
  std::atomic<std::int64_t> Pieces{0};
  std::atomic<std::int32_t> Games{0};
};

// Plays config.Games games over config.Threads threads; results in game order. With `trace`,
// writes the trace there in game order, whatever the thread count. False with `error` when the
// trace cannot be written.
bool PlayGames(const PlayConfig& config, std::FILE* trace, std::vector<GameResult>& results,
               PlayProgress& progress, std::string& error);

const char* GameEndName(GameEnd end);

}  // namespace zorvel::sim
