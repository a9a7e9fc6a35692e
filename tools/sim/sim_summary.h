// The summary of a run's games, as play and merge print it.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <ostream>

#include "record/record_lines.h"

namespace zorvel::sim {

// One game's result as the summary's JSON holds it.
nlohmann::ordered_json ResultJson(const GameResult& r);

// How long the games took, for play's speed line: wall time, and the process's CPU time, which
// a loaded machine does not inflate.
struct RunSpeed {
  double Seconds = 0;     // wall
  double CpuSeconds = 0;  // all threads together
  std::int32_t Threads = 1;
};

// The process's CPU time so far, in seconds, over all its threads.
double ProcessCpuSeconds();

// Writes the summary as the games come, in game order, so nothing grows with their number: a
// line per game and the totals, or one JSON object whose "results" array is written game by game.
class SummaryWriter {
 public:
  // `head`: the run's keys, written before "results" in JSON and not at all in text.
  SummaryWriter(std::ostream& out, bool json, const nlohmann::ordered_json& head);
  void Game(const GameResult& r);
  // The totals, and with `speed` the time taken and the rate; `stoppedBy` names the signal that
  // stopped the games (JSON only: the text tells it on stderr).
  void Finish(const RunSpeed* speed, const char* stoppedBy = nullptr);

 private:
  std::ostream& out_;
  bool json_;
  bool first_ = true;
  std::int64_t games_ = 0;
  std::int64_t pieces_ = 0;
  std::int64_t rows_ = 0;
  std::int64_t topOuts_ = 0;
  std::int64_t clears_[5] = {};
};

}  // namespace zorvel::sim
