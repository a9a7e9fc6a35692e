#include "tools/sim/sim_compare.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "editor/map_file.h"
#include "files/safe_file.h"
#include "flow/settings.h"
#include "record/record_io.h"
#include "tools/sim/sim_run.h"
#include "tools/sim/sim_stats.h"
#include "tools/sim/sim_summary.h"
#include "tools/sim/sim_weights.h"

namespace zorvel::sim {
namespace {

// Pieces placed before the game ended: a top-out's failed spawn is counted in Pieces but not placed.
double Survived(const GameResult& r) {
  return r.Pieces - (r.End == GameEnd::TopOut ? 1 : 0);
}

struct Measure {
  const char* Name;
  const char* Key;
  bool HigherIsBetter;
  double (*Of)(const GameResult&);
  const char* Format;  // printf format of one value
};

const Measure kMeasures[] = {
    {"pieces survived", "pieces_survived", true, Survived, "%.1f"},
    {"rows per piece", "rows_per_piece", true,
     [](const GameResult& r) { return Survived(r) > 0 ? r.Lines / Survived(r) : 0.0; }, "%.4f"},
    {"top-out rate", "topout_rate", false,
     [](const GameResult& r) { return r.End == GameEnd::TopOut ? 1.0 : 0.0; }, "%.3f"},
};

PairedDifference Difference(const Measure& m, const std::vector<GameResult>& a,
                            const std::vector<GameResult>& b) {
  std::vector<double> x;
  std::vector<double> y;
  for (std::size_t i = 0; i < a.size(); ++i) {
    x.push_back(m.Of(a[i]));
    y.push_back(m.Of(b[i]));
  }
  return Paired(x, y, m.HigherIsBetter);
}

std::string OverallVerdict(const std::vector<PairedDifference>& differences) {
  std::string better;
  std::string worse;
  for (std::size_t i = 0; i < differences.size(); ++i) {
    std::string& list = differences[i].Judged == Verdict::Better ? better : worse;
    if (differences[i].Judged == Verdict::NoDifference) continue;
    list += (list.empty() ? "" : ", ") + std::string(kMeasures[i].Name);
  }
  if (better.empty() && worse.empty()) return "no detectable difference between A and B";
  if (worse.empty()) return "B is better than A (" + better + ")";
  if (better.empty()) return "B is worse than A (" + worse + ")";
  return "mixed: B is better in " + better + " and worse in " + worse;
}

std::string Number(const char* format, double value, bool sign = false) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return sign && value >= 0 ? "+" + std::string(text) : std::string(text);
}

nlohmann::ordered_json Results(const std::vector<GameResult>& results) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const GameResult& r : results) list.push_back(ResultJson(r));
  return list;
}

std::string Describe(const PlayConfig& c, const std::string& map, const std::string& weights) {
  return "look-ahead " + std::to_string(c.LookAhead) + ", garbage " +
         (c.Garbage == kGarbageOff ? std::string("off") : "every " + std::to_string(c.Garbage) + " pieces") +
         (map.empty() ? "" : ", map " + map) + (weights.empty() ? "" : ", weights " + weights);
}

// A trace's games: their results and, where the trace states them, how they start.
struct TraceGames {
  FileId Id;
  std::vector<GameResult> Results;
  std::vector<std::optional<StartRecord>> Starts;
};

TraceGames ReadGames(const std::string& path) {
  RecordGameReader reader;
  std::string error;
  if (!reader.Open(path, error)) throw InputError{error};
  TraceGames games;
  games.Id = reader.Id();
  RecordGame game;
  while (reader.Next(game)) {
    games.Results.push_back(game.Result);
    games.Starts.push_back(game.Start);
  }
  if (!reader.Error().empty()) throw InputError{reader.Error()};
  if (games.Results.empty()) throw InputError{path + " holds no game"};
  return games;
}

int CompareTraces(const CompareArgs& args, std::ostream& out) {
  if (args.Traces.size() != 2) throw InputError{"compare takes two traces, A and B, or none"};
  if (args.Resume)
    throw InputError{"--resume continues a comparison that plays its games, not one of traces"};
  const TraceGames a = ReadGames(args.Traces[0]);
  const TraceGames b = ReadGames(args.Traces[1]);
  const std::string both = args.Traces[0] + " and " + args.Traces[1];
  if (a.Results.size() != b.Results.size())
    throw InputError{both + " do not hold the same games: " + std::to_string(a.Results.size()) + " and " +
                     std::to_string(b.Results.size()) + " games"};
  for (std::size_t i = 0; i < a.Results.size(); ++i) {
    const std::int32_t game = a.Results[i].Game;
    if (game != b.Results[i].Game)
      throw InputError{both + " do not hold the same games: game " + std::to_string(game) + " and game " +
                       std::to_string(b.Results[i].Game)};
    // Traces older than start lines cannot tell; those that state them must agree.
    if (a.Starts[i].has_value() && b.Starts[i].has_value()) {
      const std::string difference = StartDifference(*a.Starts[i], *b.Starts[i]);
      if (!difference.empty())
        throw InputError{both + " do not play the same games: game " + std::to_string(game) + ": " +
                         difference};
    }
  }
  if (args.Json) {
    nlohmann::ordered_json summary{{"a", {{"trace", args.Traces[0]}}}, {"b", {{"trace", args.Traces[1]}}}};
    summary.update(CompareJson(a.Results, b.Results));
    out << summary.dump() << "\n";
  } else {
    out << "A: " << args.Traces[0] << "\nB: " << args.Traces[1] << "\n" << CompareText(a.Results, b.Results);
  }
  return 0;
}

int ComparePlaying(const CompareArgs& args, std::ostream& out, std::ostream& err) {
  const PlayConfig common = RunConfig(args.Run);

  PlayConfig configs[2] = {common, common};
  std::string maps[2];
  std::string weights[2];
  const CompareSide* sides[2] = {&args.A, &args.B};
  const std::string names[2] = {"--a-", "--b-"};
  std::vector<FileId> inputs;
  for (int s = 0; s < 2; ++s) {
    const CompareSide& side = *sides[s];
    PlayConfig& c = configs[s];
    c.LookAhead = side.LookAhead != 0 ? side.LookAhead : args.Common.LookAhead;
    c.Garbage = side.Garbage != 0 ? side.Garbage : args.Common.Garbage;
    maps[s] = side.Map.empty() ? args.Common.Map : side.Map;
    std::string error;
    if (!maps[s].empty() && !ReadMapFile(maps[s], c.Map, error, &inputs.emplace_back()))
      throw InputError{error};
    weights[s] = side.Weights.empty() ? args.Common.Weights : side.Weights;
    c.Weights = WeightsOption(weights[s], inputs);
  }
  if (!args.A.Trace.empty() && args.A.Trace == args.B.Trace)
    throw InputError{"--trace-a and --trace-b name the same file"};
  for (const CompareSide* side : sides) {
    std::string error;
    if (!side->Trace.empty() && !CheckOutputPath(side->Trace, inputs, error)) throw InputError{error};
  }

  if (args.Resume && (args.A.Trace.empty() || args.B.Trace.empty()))
    throw InputError{"--resume needs --trace-a and --trace-b: the traces are what a stopped run kept"};

  // Both traces appear only when both sides have played, or when a signal stopped the games.
  TraceOutput traces[2];
  std::vector<GameResult> results[2];
  for (int s = 0; s < 2; ++s) {
    std::string error;
    if (!traces[s].Open(sides[s]->Trace, configs[s], args.Resume, error)) {
      err << "zorvel-sim: " << error << "\n";
      return kExitFailure;
    }
    results[s] = traces[s].Kept();
  }
  const StopOnSignals stopOnSignals;
  std::string error;
  bool ok = true;
  for (int s = 0; s < 2 && ok && StopSignal() == 0; ++s) {
    PlayProgress progress;
    std::vector<GameResult>& side = results[s];
    ok = PlayGames(
        configs[s], traces[s].Writer(), [&side](const GameResult& r) { side.push_back(r); }, progress, error,
        static_cast<std::int64_t>(side.size()));
  }
  for (int s = 0; s < 2 && ok; ++s) ok = traces[s].Commit(error);
  if (!ok) {
    err << "zorvel-sim: " << error << "\n";
    return kExitFailure;
  }
  if (const int signal = StopSignal(); signal != 0) {
    err << "zorvel-sim: stopped by " << SignalName(signal) << " after " << results[0].size() << " of "
        << ShardGameCount(common) << " games of A and " << results[1].size() << " of B"
        << (args.A.Trace.empty() || args.B.Trace.empty()
                ? std::string()
                : "; the traces hold them, and the same command with --resume plays the rest")
        << "\n";
    return kExitStopped;
  }

  if (args.Json) {
    nlohmann::ordered_json summary{
        {"seed", common.Seed}, {"games", common.Games}, {"max_pieces", common.MaxPieces}};
    if (common.ShardCount > 1) summary["shard"] = args.Run.Shard;
    for (int s = 0; s < 2; ++s) {
      summary[s == 0 ? "a" : "b"] = {
          {"lookahead", configs[s].LookAhead},
          {"garbage", configs[s].Garbage},
          {"map", maps[s].empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(maps[s])},
          {"weights", weights[s].empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(weights[s])}};
    }
    summary.update(CompareJson(results[0], results[1]));
    out << summary.dump() << "\n";
    return 0;
  }
  out << "A: " << Describe(configs[0], maps[0], weights[0])
      << "\nB: " << Describe(configs[1], maps[1], weights[1]) << "\n";
  out << "seed " << common.Seed << ", " << results[0].size() << " games"
      << (common.ShardCount > 1 ? " (shard " + args.Run.Shard + " of " + std::to_string(common.Games) + ")"
                                : "")
      << ", at most " << common.MaxPieces << " pieces each\n";
  out << CompareText(results[0], results[1]);
  return 0;
}

}  // namespace

std::string CompareText(const std::vector<GameResult>& a, const std::vector<GameResult>& b) {
  std::string text = "differences are B - A over the same games, with 95% confidence intervals\n\n";
  char line[200];
  std::snprintf(line, sizeof line, "%-16s %10s %10s %10s  %-22s  %s\n", "measure", "A", "B", "B - A",
                "95% interval", "verdict");
  text += line;
  std::vector<PairedDifference> differences;
  for (const Measure& m : kMeasures) {
    const PairedDifference d = Difference(m, a, b);
    differences.push_back(d);
    const std::string interval =
        "[" + Number(m.Format, d.Low, true) + ", " + Number(m.Format, d.High, true) + "]";
    std::snprintf(line, sizeof line, "%-16s %10s %10s %10s  %-22s  %s\n", m.Name,
                  Number(m.Format, d.MeanA).c_str(), Number(m.Format, d.MeanB).c_str(),
                  Number(m.Format, d.Mean, true).c_str(), interval.c_str(), VerdictText(d.Judged));
    text += line;
  }
  text += "\nverdict: " + OverallVerdict(differences) + "\n";
  return text;
}

nlohmann::ordered_json CompareJson(const std::vector<GameResult>& a, const std::vector<GameResult>& b) {
  using Json = nlohmann::ordered_json;
  Json measures = Json::object();
  std::vector<PairedDifference> differences;
  for (const Measure& m : kMeasures) {
    const PairedDifference d = Difference(m, a, b);
    differences.push_back(d);
    measures[m.Key] = Json{{"a", d.MeanA},
                           {"b", d.MeanB},
                           {"difference", d.Mean},
                           {"interval", {d.Low, d.High}},
                           {"verdict", VerdictText(d.Judged)}};
  }
  return Json{{"paired_games", a.size()},
              {"measures", measures},
              {"verdict", OverallVerdict(differences)},
              {"results_a", Results(a)},
              {"results_b", Results(b)}};
}

void AddCompareCommand(CLI::App& command, CompareArgs& args) {
  command.description(
      "Play the same games under two configurations, A and B, and report the paired differences of pieces "
      "survived, rows per piece and top-out rate with 95% confidence intervals; or compare two traces "
      "of the same games.");
  command.add_option("traces", args.Traces,
                     "Two traces (A and B) of the same games to compare instead of playing");
  AddRunOptions(command, args.Run);
  AddNumberOption(command, "--lookahead", args.Common.LookAhead, kLookAheadRange,
                  "Look-ahead of both, " + RangeText(kLookAheadRange));
  AddNumberOption(command, "--garbage", args.Common.Garbage, kGarbageIntervalRange,
                  "Garbage interval of both, " + RangeText(kGarbageIntervalRange) + "; " +
                      std::to_string(kGarbageOff) + " is none");
  command.add_option("--map", args.Common.Map, "Starting layout of both: a map file (.zvl)");
  command.add_option("--weights", args.Common.Weights,
                     "The AI's weights of both: a weight file (zorvel-sim weights)");
  for (auto [side, name] : {std::pair{&args.A, "a"}, std::pair{&args.B, "b"}}) {
    const std::string upper = name[0] == 'a' ? "A" : "B";
    // Unset (0) takes the value of both.
    AddNumberOption(command, std::string("--") + name + "-lookahead", side->LookAhead, kLookAheadRange,
                    "Look-ahead of " + upper)
        ->default_str("");
    AddNumberOption(command, std::string("--") + name + "-garbage", side->Garbage, kGarbageIntervalRange,
                    "Garbage interval of " + upper)
        ->default_str("");
    command.add_option(std::string("--") + name + "-map", side->Map, "Starting layout of " + upper);
    command.add_option(std::string("--") + name + "-weights", side->Weights, "The AI's weights of " + upper);
    command.add_option(std::string("--trace-") + name, side->Trace,
                       "Write " + upper + "'s trace (for report); gzip-compressed when the name ends in .gz");
  }
  command.add_flag("--resume", args.Resume,
                   "Continue the comparison whose traces (--trace-a, --trace-b) a signal stopped: keep their "
                   "complete games and play the rest");
  command.add_flag("--json", args.Json, "Print the comparison as one JSON object");
}

int RunCompare(const CompareArgs& args, std::ostream& out, std::ostream& err) {
  return args.Traces.empty() ? ComparePlaying(args, out, err) : CompareTraces(args, out);
}

}  // namespace zorvel::sim
