#include "tools/sim/sim_summary.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace zorvel::sim {
namespace {

using Json = nlohmann::ordered_json;

template <typename Count>
std::string Clears(const Count (&clears)[5]) {
  return "single " + std::to_string(clears[1]) + ", double " + std::to_string(clears[2]) + ", triple " +
         std::to_string(clears[3]) + ", four " + std::to_string(clears[4]);
}

}  // namespace

Json ResultJson(const GameResult& r) {
  return Json{{"game", r.Game},
              {"end", GameEndName(r.End)},
              {"pieces", r.Pieces},
              {"lines", r.Lines},
              {"clears", {r.Clears[1], r.Clears[2], r.Clears[3], r.Clears[4]}}};
}

SummaryWriter::SummaryWriter(std::ostream& out, bool json, const Json& head) : out_(out), json_(json) {
  if (!json_) return;
  const std::string text = head.dump();  // "{...}" without its closing brace, then the results
  out_ << std::string_view(text).substr(0, text.size() - 1) << (head.empty() ? "" : ",") << "\"results\":[";
}

void SummaryWriter::Game(const GameResult& r) {
  ++games_;
  pieces_ += r.Pieces;
  lines_ += r.Lines;
  topOuts_ += r.End == GameEnd::TopOut ? 1 : 0;
  for (std::int32_t n = 1; n <= 4; ++n) clears_[n] += r.Clears[n];
  if (json_) {
    out_ << (first_ ? "" : ",") << ResultJson(r).dump();
    first_ = false;
  } else {
    out_ << "game " << r.Game << ": " << r.Pieces << " pieces, " << r.Lines << " lines (" << Clears(r.Clears)
         << "), " << GameEndName(r.End) << "\n";
  }
}

void SummaryWriter::Finish(const RunSpeed* speed) {
  const double rate =
      speed != nullptr && speed->Seconds > 0 ? static_cast<double>(pieces_) / speed->Seconds : 0.0;
  if (json_) {
    const Json total{{"pieces", pieces_},
                     {"lines", lines_},
                     {"clears", {clears_[1], clears_[2], clears_[3], clears_[4]}},
                     {"topouts", topOuts_}};
    out_ << "],\"total\":" << total.dump();
    if (speed != nullptr)
      out_ << ",\"seconds\":" << Json(speed->Seconds).dump()
           << ",\"pieces_per_second\":" << Json(rate).dump();
    out_ << "}\n";
    return;
  }
  out_ << "total: " << games_ << " games, " << pieces_ << " pieces, " << lines_ << " lines ("
       << Clears(clears_) << "), " << topOuts_ << " topouts\n";
  if (speed == nullptr) return;
  char line[128];
  std::snprintf(line, sizeof line, "speed: %.0f pieces/s (%.3f s, %d threads)\n", rate, speed->Seconds,
                speed->Threads);
  out_ << line;
}

}  // namespace zorvel::sim
