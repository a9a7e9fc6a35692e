// zorvel-sim play: whole games on the real PlayStep, one piece per frame, with a JSON Lines trace.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "editor/edit_map.h"
#include "field/playfield.h"
#include "flow/game_record.h"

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

// Receives each placed piece; `context` is passed through.
using PieceSinkFn = void (*)(void* context, const PieceRecord& record);

// Plays game number `game` (1-based) to its end. Allocates nothing.
GameResult PlayGame(const PlayConfig& config, std::int32_t game, PieceSinkFn sink, void* context);

struct PlayProgress {
  std::atomic<std::int64_t> Pieces{0};
  std::atomic<std::int32_t> Games{0};
};

// Plays config.Games games over config.Threads threads; results in game order. With `trace`,
// writes the trace there in game order, whatever the thread count. False with `error` when the
// trace cannot be written.
bool PlayGames(const PlayConfig& config, std::FILE* trace, std::vector<GameResult>& results,
               PlayProgress& progress, std::string& error);

}  // namespace zorvel::sim
