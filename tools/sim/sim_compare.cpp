#include "tools/sim/sim_compare.h"

#include <algorithm>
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

// The three measures, in the order they are shown.
enum MeasureIndex { kPieces, kRows, kTopOut, kMeasureCount };

struct Measure {
  const char* Name;
  const char* Key;
  bool HigherIsBetter;
  const char* Format;  // printf format of one value
};

const Measure kMeasures[kMeasureCount] = {
    {"pieces survived", "pieces_survived", true, "%.1f"},
    {"rows per piece", "rows_per_piece", true, "%.4f"},
    {"top-out rate", "topout_rate", false, "%.3f"},
};

enum class Verdict { Better, Worse, NoDifference };

const char* VerdictText(Verdict verdict) {
  switch (verdict) {
    case Verdict::Better:
      return "B better";
    case Verdict::Worse:
      return "B worse";
    case Verdict::NoDifference:
      break;
  }
  return "no detectable difference";
}

// Everything compare says about two sides' results, paired by game.
struct Comparison {
  std::int64_t Games = 0;
  std::int32_t Limit = 0;
  PairedMean Pieces;  // the restricted mean survival to the limit and its difference
  std::int64_t CensoredA = 0;
  std::int64_t CensoredB = 0;
  double MedianA = 0;
  double MedianB = 0;
  PairedMean Rows;
  PairedRates TopOut;
  // Per measure: the estimate for A and B, B - A, its interval, p-value and Holm's adjusted one.
  double A[kMeasureCount] = {};
  double B[kMeasureCount] = {};
  double Difference[kMeasureCount] = {};
  double Low[kMeasureCount] = {};
  double High[kMeasureCount] = {};
  double P[kMeasureCount] = {};
  double Holm[kMeasureCount] = {};
  Verdict Judged[kMeasureCount] = {};
};

Comparison Compare(const std::vector<GameResult>& a, const std::vector<GameResult>& b, std::int32_t limit) {
  Comparison c;
  c.Games = static_cast<std::int64_t>(a.size());
  c.Limit = limit;
  std::vector<double> piecesA, piecesB, rowsA, rowsB;
  std::vector<bool> topA, topB;
  for (std::size_t i = 0; i < a.size(); ++i) {
    piecesA.push_back(PiecesSurvived(a[i]));
    piecesB.push_back(PiecesSurvived(b[i]));
    rowsA.push_back(RowsPerPiece(a[i]));
    rowsB.push_back(RowsPerPiece(b[i]));
    topA.push_back(ToppedOut(a[i]));
    topB.push_back(ToppedOut(b[i]));
    c.CensoredA += Censored(a[i]) ? 1 : 0;
    c.CensoredB += Censored(b[i]) ? 1 : 0;
  }
  c.Pieces = PairedT(piecesA, piecesB);
  c.MedianA = Median(piecesA);
  c.MedianB = Median(piecesB);
  c.Rows = PairedT(rowsA, rowsB);
  c.TopOut = PairedProportions(topA, topB);
  for (const auto& [m, d] : {std::pair{kPieces, &c.Pieces}, std::pair{kRows, &c.Rows}}) {
    c.A[m] = d->MeanA;
    c.B[m] = d->MeanB;
    c.Difference[m] = d->Mean;
    c.Low[m] = d->Low;
    c.High[m] = d->High;
    c.P[m] = d->P;
  }
  c.A[kTopOut] = c.TopOut.RateA;
  c.B[kTopOut] = c.TopOut.RateB;
  c.Difference[kTopOut] = c.TopOut.Difference;
  c.Low[kTopOut] = c.TopOut.Low;
  c.High[kTopOut] = c.TopOut.High;
  c.P[kTopOut] = c.TopOut.P;
  const std::vector<double> holm = HolmAdjusted(std::vector<double>(std::begin(c.P), std::end(c.P)));
  for (int m = 0; m < kMeasureCount; ++m) {
    c.Holm[m] = holm[static_cast<std::size_t>(m)];
    c.Judged[m] = Verdict::NoDifference;
    if (c.Holm[m] <= kFamilyError && c.Difference[m] != 0) {
      const bool up = c.Difference[m] > 0;
      c.Judged[m] = up == kMeasures[m].HigherIsBetter ? Verdict::Better : Verdict::Worse;
    }
  }
  return c;
}

std::string OverallVerdict(const Comparison& c) {
  std::string better;
  std::string worse;
  for (int m = 0; m < kMeasureCount; ++m) {
    if (c.Judged[m] == Verdict::NoDifference) continue;
    std::string& list = c.Judged[m] == Verdict::Better ? better : worse;
    list += (list.empty() ? "" : ", ") + std::string(kMeasures[m].Name);
  }
  if (better.empty() && worse.empty()) return "no detectable difference between A and B";
  if (worse.empty()) return "B is better than A (" + better + ")";
  if (better.empty()) return "B is worse than A (" + worse + ")";
  return "mixed: B is better in " + better + " and worse in " + worse;
}

std::string Methods(std::int32_t limit) {
  return "pieces survived: the restricted mean to the piece limit of " + std::to_string(limit) +
         " (a game that reached it counts as " + std::to_string(limit) +
         "), paired t-test and t interval; rows per piece: the mean of each game's rows over its pieces "
         "placed, paired t-test and t interval; top-out rate: McNemar's exact test, Newcombe's hybrid score "
         "interval (method 10); intervals 95% each; a verdict follows its test, not its interval (the exact "
         "test is the more cautious near the edge); the verdicts hold the family-wise error at 5% over the "
         "three measures by Holm's method";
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
  std::int32_t Limit = 0;  // the piece limit: the run line's, or the most pieces a game reached it with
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
  if (reader.Run().has_value()) {
    games.Limit = reader.Run()->MaxPieces;
  } else {
    for (const GameResult& r : games.Results)
      if (Censored(r)) games.Limit = std::max(games.Limit, static_cast<std::int32_t>(PiecesSurvived(r)));
  }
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
  if (a.Limit != b.Limit && a.Limit != 0 && b.Limit != 0)
    throw InputError{both + " do not hold the same games: max-pieces " + std::to_string(a.Limit) + " and " +
                     std::to_string(b.Limit)};
  const std::int32_t limit = std::max(a.Limit, b.Limit);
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
    summary.update(CompareJson(a.Results, b.Results, limit));
    out << summary.dump() << "\n";
  } else {
    out << "A: " << args.Traces[0] << "\nB: " << args.Traces[1] << "\n"
        << CompareText(a.Results, b.Results, limit);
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
    summary.update(CompareJson(results[0], results[1], common.MaxPieces));
    out << summary.dump() << "\n";
    return 0;
  }
  out << "A: " << Describe(configs[0], maps[0], weights[0])
      << "\nB: " << Describe(configs[1], maps[1], weights[1]) << "\n";
  out << "seed " << common.Seed << ", " << results[0].size() << " games"
      << (common.ShardCount > 1 ? " (shard " + args.Run.Shard + " of " + std::to_string(common.Games) + ")"
                                : "")
      << ", at most " << common.MaxPieces << " pieces each\n";
  out << CompareText(results[0], results[1], common.MaxPieces);
  return 0;
}

}  // namespace

std::string CompareText(const std::vector<GameResult>& a, const std::vector<GameResult>& b,
                        std::int32_t limit) {
  const Comparison c = Compare(a, b, limit);
  std::string text =
      "differences are B - A over the same games; p: two-sided, Holm: adjusted over the three\n\n";
  char line[240];
  std::snprintf(line, sizeof line, "%-16s %10s %10s %10s  %-22s %8s %8s  %s\n", "measure", "A", "B", "B - A",
                "95% interval", "p", "Holm", "verdict");
  text += line;
  for (int m = 0; m < kMeasureCount; ++m) {
    const Measure& measure = kMeasures[m];
    const std::string interval =
        "[" + Number(measure.Format, c.Low[m], true) + ", " + Number(measure.Format, c.High[m], true) + "]";
    std::snprintf(line, sizeof line, "%-16s %10s %10s %10s  %-22s %8s %8s  %s\n", measure.Name,
                  Number(measure.Format, c.A[m]).c_str(), Number(measure.Format, c.B[m]).c_str(),
                  Number(measure.Format, c.Difference[m], true).c_str(), interval.c_str(),
                  Number("%.4f", c.P[m]).c_str(), Number("%.4f", c.Holm[m]).c_str(),
                  VerdictText(c.Judged[m]));
    text += line;
  }
  std::snprintf(
      line, sizeof line,
      "\ngames that reached the piece limit of %d (censored): A %lld, B %lld of %lld; median pieces "
      "survived A %s, B %s\n",
      limit, static_cast<long long>(c.CensoredA), static_cast<long long>(c.CensoredB),
      static_cast<long long>(c.Games), Number("%.1f", c.MedianA).c_str(), Number("%.1f", c.MedianB).c_str());
  text += line;
  std::snprintf(line, sizeof line, "top-outs: A %lld, B %lld; only under A %lld, only under B %lld\n",
                static_cast<long long>(c.TopOut.CountA), static_cast<long long>(c.TopOut.CountB),
                static_cast<long long>(c.TopOut.OnlyA), static_cast<long long>(c.TopOut.OnlyB));
  text += line;
  std::string methods = Methods(limit);
  for (std::size_t at = 0; (at = methods.find("; ", at)) != std::string::npos;)
    methods.replace(at, 2, "\n  ");
  text += "methods:\n  " + methods + "\n";
  text += "\nverdict: " + OverallVerdict(c) + "\n";
  return text;
}

nlohmann::ordered_json CompareJson(const std::vector<GameResult>& a, const std::vector<GameResult>& b,
                                   std::int32_t limit) {
  using Json = nlohmann::ordered_json;
  const Comparison c = Compare(a, b, limit);
  Json measures = Json::object();
  Json carriedBy = Json::array();
  for (int m = 0; m < kMeasureCount; ++m) {
    measures[kMeasures[m].Key] = Json{{"a", c.A[m]},
                                      {"b", c.B[m]},
                                      {"difference", c.Difference[m]},
                                      {"interval", {c.Low[m], c.High[m]}},
                                      {"p", c.P[m]},
                                      {"p_holm", c.Holm[m]},
                                      {"verdict", VerdictText(c.Judged[m])}};
    if (c.Judged[m] != Verdict::NoDifference) carriedBy.push_back(kMeasures[m].Key);
  }
  Json& pieces = measures[kMeasures[kPieces].Key];
  pieces["limit"] = limit;
  pieces["censored_a"] = c.CensoredA;
  pieces["censored_b"] = c.CensoredB;
  pieces["median_a"] = c.MedianA;
  pieces["median_b"] = c.MedianB;
  pieces["method"] = "restricted mean survival to the limit; paired t-test, t interval";
  measures[kMeasures[kRows].Key]["method"] =
      "mean of per-game rows over pieces placed; paired t-test, t interval";
  Json& top = measures[kMeasures[kTopOut].Key];
  top["topouts_a"] = c.TopOut.CountA;
  top["topouts_b"] = c.TopOut.CountB;
  top["only_a"] = c.TopOut.OnlyA;
  top["only_b"] = c.TopOut.OnlyB;
  top["method"] = "McNemar exact test; Newcombe hybrid score interval (method 10)";
  return Json{{"paired_games", a.size()},  {"confidence", kConfidence},    {"family_error", kFamilyError},
              {"measures", measures},      {"verdict", OverallVerdict(c)}, {"carried_by", carriedBy},
              {"methods", Methods(limit)}, {"results_a", Results(a)},      {"results_b", Results(b)}};
}

void AddCompareCommand(CLI::App& command, CompareArgs& args) {
  command.description(
      "Play the same games under two configurations, A and B, or read two traces of the same games, and "
      "report the paired differences B - A. Pieces survived: the restricted mean to the piece limit (games "
      "that reach it are censored there and counted in each side), paired t-test and 95% t interval. Rows "
      "per "
      "piece: the mean of each game's rows over its pieces placed, paired t-test and 95% t interval. Top-out "
      "rate: McNemar's exact test (two-sided binomial test on the games that topped out under one side only) "
      "and Newcombe's hybrid score 95% interval for a difference of paired proportions (method 10, Wilson "
      "intervals without continuity correction). The verdicts hold the family-wise error at 5% over the "
      "three "
      "measures by Holm's method and name the measures that carry them.");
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
