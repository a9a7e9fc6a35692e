// zorvel-sim play: whole games on the real PlayStep, one piece per frame, with a JSON Lines trace.
#pragma once

#include <CLI/CLI.hpp>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "ai/placement_search.h"
#include "field/edit_map.h"
#include "field/playfield.h"
#include "flow/settings.h"
#include "record/record_io.h"
#include "record/recorder.h"
#include "tools/sim/sim_options.h"

namespace zorvel::sim {

struct PlayConfig {
  std::uint64_t Seed = 1;
  std::int32_t Games = 1;
  std::int32_t LookAhead = 1;          // 1 or 2
  std::int32_t Garbage = kGarbageOff;  // garbage interval in pieces, 5..55 in steps of 5; 55 is none
  std::int32_t MaxPieces = 1000;
  std::int32_t Threads = 1;
  EditMap Map{};  // starting layout of every game
  // Shard K of N plays games K, K + N, K + 2N, ... of the run; 1 of 1 plays them all.
  std::int32_t ShardIndex = 1;
  std::int32_t ShardCount = 1;
  SearchWeights Weights = kBuiltInSearchWeights;
};

// How many of the run's games the config's shard plays, and the run's number of its i-th (from 0).
std::int32_t ShardGameCount(const PlayConfig& config);
std::int32_t ShardGame(const PlayConfig& config, std::int32_t index);
// How many threads play the shard's games: config.Threads, but no more than there are games.
std::int32_t ShardWorkers(const PlayConfig& config);

struct PlayProgress {
  std::atomic<std::int64_t> Pieces{0};
  std::atomic<std::int32_t> Games{0};
};

// Plays game number `game` (1-based) to its end; its lines, start to end, go to `sink` (nowhere
// when its Write is null), its pieces are counted in `progress` (may be null). Allocates nothing.
GameResult PlayGame(const PlayConfig& config, std::int32_t game, LineSink sink, PlayProgress* progress);

// Receives each game's result in game order, as soon as that game and every earlier one are done.
using ResultFn = std::function<void(const GameResult&)>;

// Plays the shard's games over config.Threads threads, from its `first`-th game (counted from 0)
// up to but not including its `end`-th (-1: all). With `trace`, writes the games' lines there
// in game order, whatever the thread count (the run line is the caller's). Memory stays bounded however many
// games run. False with `error` when the trace cannot be written or a resource (memory, a thread) runs out;
// results after such a failure are not handed out. Once StopSignal() is set no game starts; the
// running ones finish and are handed out, so the games handed out are always the first ones.
bool PlayGames(const PlayConfig& config, RecordWriter* trace, const ResultFn& onResult,
               PlayProgress& progress, std::string& error, std::int64_t first = 0, std::int64_t end = -1);

// While one lives, SIGINT and SIGTERM ask the games to stop (StopSignal() tells which came); a
// second one ends the program at once.
class StopOnSignals {
 public:
  StopOnSignals();
  ~StopOnSignals();
  StopOnSignals(const StopOnSignals&) = delete;
  StopOnSignals& operator=(const StopOnSignals&) = delete;
};
// The signal that asked the games to stop, or 0.
int StopSignal();
// "SIGINT", "SIGTERM".
const char* SignalName(int signal);

// A trace being written: opened whole-or-nothing, and with `resume` first holding again the
// complete games that an earlier, stopped run of the same games kept under that name (when the
// file exists). Bad input (another run's trace, a file that is no trace) throws InputError.
class TraceOutput {
 public:
  // Nothing is opened for an empty path. False with `error` when the trace cannot be made or written.
  bool Open(const std::string& path, const PlayConfig& config, bool resume, std::string& error);
  RecordWriter* Writer() { return path_.empty() ? nullptr : &file_.Writer(); }
  // The results of the games taken over from the earlier run, in order.
  const std::vector<GameResult>& Kept() const { return kept_; }
  bool Commit(std::string& error) { return path_.empty() || file_.Commit(error); }

 private:
  std::string path_;
  RecordFile file_;
  std::vector<GameResult> kept_;
};

struct PlayArgs {
  RunArgs Run;
  std::int32_t LookAhead = 1;
  std::int32_t Garbage = kGarbageOff;
  std::string Map;
  std::string Weights;
  std::string Trace;
  bool Resume = false;
  bool Json = false;
};

void AddPlayCommand(CLI::App& command, PlayArgs& args);

// Exit code: 0, 1 when the games or the trace fail (one line on `err`), or kExitStopped when a
// signal stopped the games (the trace holds the complete ones); bad input throws InputError.
int RunPlay(const PlayArgs& args, std::ostream& out, std::ostream& err);

}  // namespace zorvel::sim
