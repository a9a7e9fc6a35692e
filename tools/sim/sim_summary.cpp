/*
 * Prints a run's per-game results and totals, either as text lines or as one JSON object streamed
 * as the games arrive. The constructor opens the object with the head's keys and a "results"
 * array. Game writes each result and adds it to the totals in either mode. Finish closes the array
 * and appends the totals, any timing and any stop reason. The JSON is complete only when the
 * constructor, any number of Game calls and exactly one Finish come in that order.
 */
#include "tools/sim/sim_summary.h"

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

namespace zorvel::sim {
namespace {

using Json = nlohmann::ordered_json;

// Index 0 of the clear counts is not shown; only indices 1 to 4 are.
template <typename Count>
std::string Clears(const Count (&clears)[5]) {
  return "single " + std::to_string(clears[1]) + ", double " + std::to_string(clears[2]) + ", triple " +
         std::to_string(clears[3]) + ", zorvel " + std::to_string(clears[4]);
}

double PerSecond(std::int64_t count, double seconds) {
  // A zero elapsed time gives a rate of 0 instead of a division by zero.
  return seconds > 0 ? static_cast<double>(count) / seconds : 0.0;
}

}  // namespace

double ProcessCpuSeconds() {
  timespec now{};
  // Returns 0 when the process CPU clock cannot be read. The time counts every thread of the
  // process.
  if (::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now) != 0) return 0;
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

Json ResultJson(const GameResult& r) {
  return Json{{"game", r.Game},
              {"end", GameEndName(r.End)},
              {"pieces", r.Pieces},
              {"rows", r.Rows},
              {"clears", {r.Clears[1], r.Clears[2], r.Clears[3], r.Clears[4]}}};
}

SummaryWriter::SummaryWriter(std::ostream& out, bool json, const Json& head) : out_(out), json_(json) {
  if (!json_) return;
  const std::string text = head.dump();  // "{...}" without its closing brace, then the results
  // For example, head {"seed":7} dumps as {"seed":7}. Dropping its "}" and appending gives
  // {"seed":7,"results":[. An empty head leaves just "{", with no comma.
  out_ << std::string_view(text).substr(0, text.size() - 1) << (head.empty() ? "" : ",") << "\"results\":[";
}

void SummaryWriter::Game(const GameResult& r) {
  ++games_;
  pieces_ += r.Pieces;
  rows_ += r.Rows;
  topOuts_ += r.End == GameEnd::TopOut ? 1 : 0;
  for (std::int32_t n = 1; n <= 4; ++n) clears_[n] += r.Clears[n];
  if (json_) {
    // A comma goes before every result except the first.
    out_ << (first_ ? "" : ",") << ResultJson(r).dump();
    first_ = false;
  } else {
    out_ << "game " << r.Game << ": " << r.Pieces << " pieces, " << r.Rows << " rows (" << Clears(r.Clears)
         << "), " << GameEndName(r.End) << "\n";
  }
}

void SummaryWriter::Finish(const RunSpeed* speed, const char* stoppedBy) {
  // Pieces per CPU second is what one core manages however loaded the machine is; wall time
  // is what the run took. The CPU time is also given per thread, comparable to the wall time.
  const std::int32_t threads = speed != nullptr ? std::max(speed->Threads, 1) : 1;
  const double wallRate = speed != nullptr ? PerSecond(pieces_, speed->Seconds) : 0.0;
  const double cpuRate = speed != nullptr ? PerSecond(pieces_, speed->CpuSeconds) : 0.0;
  const double cpuPerThread = speed != nullptr ? speed->CpuSeconds / threads : 0.0;
  if (json_) {
    const Json total{{"pieces", pieces_},
                     {"rows", rows_},
                     {"clears", {clears_[1], clears_[2], clears_[3], clears_[4]}},
                     {"topouts", topOuts_}};
    // This closes the results array begun by the constructor.
    out_ << "],\"total\":" << total.dump();
    if (speed != nullptr) {
      const Json timing{{"seconds", speed->Seconds},
                        {"cpu_seconds", speed->CpuSeconds},
                        {"cpu_seconds_per_thread", cpuPerThread},
                        {"pieces_per_second", wallRate},
                        {"pieces_per_cpu_second", cpuRate}};
      const std::string text = timing.dump();  // its keys join the object's
      // Stripping the timing object's braces lets its keys join the outer object.
      out_ << "," << std::string_view(text).substr(1, text.size() - 2);
    }
    // dump quotes and escapes the stop reason as a JSON string.
    if (stoppedBy != nullptr) out_ << ",\"stopped\":" << Json(stoppedBy).dump();
    out_ << "}\n";
    return;
  }
  out_ << "total: " << games_ << " games, " << pieces_ << " pieces, " << rows_ << " rows (" << Clears(clears_)
       << "), " << topOuts_ << " topouts\n";
  if (speed == nullptr) return;
  char line[200];
  // A formatted line longer than the buffer is cut short by snprintf rather than overflowing.
  std::snprintf(line, sizeof line,
                "speed: %.0f pieces per CPU second, %.0f pieces/s by wall time (%.3f s wall, %.3f s CPU "
                "per thread, %d %s)\n",
                cpuRate, wallRate, speed->Seconds, cpuPerThread, threads,
                threads == 1 ? "thread" : "threads");
  out_ << line;
}

}  // namespace zorvel::sim
