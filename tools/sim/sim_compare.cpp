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

inline constexpr SettingRange kBatchRange{2, 1000000, 1};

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

// The sequential test's measure, hypotheses and error rates, checked.
struct Sequential {
  MeasureIndex Measure = kPieces;
  SprtSetup Setup;
  std::int32_t Batch = 20;
};

Sequential SequentialOf(const SequentialArgs& args, std::int32_t limit) {
  Sequential s;
  const std::string names[kMeasureCount] = {"pieces", "rows", "topout"};
  const auto* found = std::find(std::begin(names), std::end(names), args.Measure);
  if (found == std::end(names))
    throw InputError{"--measure must be pieces, rows or topout, not \"" + args.Measure + "\""};
  s.Measure = static_cast<MeasureIndex>(found - std::begin(names));
  const double defaults[kMeasureCount] = {limit / 20.0, 0.01, -0.05};
  s.Setup =
      SprtSetup{args.H0, args.H1 != args.H0 ? args.H1 : args.H0 + defaults[s.Measure], args.Alpha, args.Beta};
  for (const auto& [name, value] : {std::pair{"--alpha", args.Alpha}, std::pair{"--beta", args.Beta}}) {
    if (!(value > 0 && value < 0.5))
      throw InputError{std::string(name) + " must be above 0 and below 0.5, not " + std::to_string(value)};
  }
  s.Batch = args.Batch;
  return s;
}

double MeasureOf(MeasureIndex m, const GameResult& r) {
  if (m == kPieces) return PiecesSurvived(r);
  if (m == kRows) return RowsPerPiece(r);
  return ToppedOut(r) ? 1.0 : 0.0;
}

SprtState TestFirst(const Sequential& s, const std::vector<GameResult>& a, const std::vector<GameResult>& b,
                    std::size_t games) {
  std::vector<double> differences;
  for (std::size_t i = 0; i < games; ++i)
    differences.push_back(MeasureOf(s.Measure, b[i]) - MeasureOf(s.Measure, a[i]));
  return Sprt(differences, s.Setup);
}

// What the sequential test found after `games` games per side.
struct SequentialOutcome {
  std::size_t Games = 0;
  SprtState State;
  bool Exhausted = false;  // the games ran out (--max-games, or the traces' games) undecided
};

std::string SequentialText(const Sequential& s, const SequentialOutcome& o) {
  char line[400];
  const char* format = kMeasures[s.Measure].Format;
  const std::string h0 = Number(format, s.Setup.H0, true);
  const std::string h1 = Number(format, s.Setup.H1, true);
  std::snprintf(
      line, sizeof line,
      "sequential test on %s: H0 B - A = %s, H1 B - A = %s, alpha %.3g, beta %.3g, checked every %d "
      "games\n",
      kMeasures[s.Measure].Name, h0.c_str(), h1.c_str(), s.Setup.Alpha, s.Setup.Beta, s.Batch);
  std::string text = line;
  const char* decided = o.State.Decision == SprtDecision::H1   ? "decided: H1"
                        : o.State.Decision == SprtDecision::H0 ? "decided: H0"
                                                               : "not decided";
  std::snprintf(line, sizeof line, "%s after %zu games (log likelihood ratio %.3f, bounds %.3f and %.3f)%s\n",
                decided, o.Games, o.State.LogLikelihoodRatio, o.State.Lower, o.State.Upper,
                o.State.Decision == SprtDecision::Continue && o.Exhausted ? "; the games ran out" : "");
  text += line;
  return text;
}

nlohmann::ordered_json SequentialJson(const Sequential& s, const SequentialOutcome& o) {
  const char* decision = o.State.Decision == SprtDecision::H1   ? "H1"
                         : o.State.Decision == SprtDecision::H0 ? "H0"
                                                                : "none";
  return nlohmann::ordered_json{{"measure", kMeasures[s.Measure].Key},
                                {"h0", s.Setup.H0},
                                {"h1", s.Setup.H1},
                                {"alpha", s.Setup.Alpha},
                                {"beta", s.Setup.Beta},
                                {"batch", s.Batch},
                                {"games", o.Games},
                                {"log_likelihood_ratio", o.State.LogLikelihoodRatio},
                                {"bounds", {o.State.Lower, o.State.Upper}},
                                {"decision", decision},
                                {"method",
                                 "Wald's SPRT on the paired differences B - A taken as normal with "
                                 "their sample variance, checked after every batch"}};
}

// Runs the test at every batch's end over games already there; stops at the first decision.
SequentialOutcome TestBatches(const Sequential& s, const std::vector<GameResult>& a,
                              const std::vector<GameResult>& b) {
  SequentialOutcome o;
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t end = std::min<std::size_t>(static_cast<std::size_t>(s.Batch), n);;) {
    o.Games = end;
    o.State = TestFirst(s, a, b, end);
    if (o.State.Decision != SprtDecision::Continue) return o;
    if (end == n) break;
    end = std::min(end + static_cast<std::size_t>(s.Batch), n);
  }
  o.Exhausted = true;
  return o;
}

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
  std::vector<GameResult> resultsA = a.Results;
  std::vector<GameResult> resultsB = b.Results;
  std::optional<Sequential> sequential;
  SequentialOutcome outcome;
  if (args.Sequential.On) {
    // The test as the games came, batch by batch: the games after its decision are not compared.
    sequential = SequentialOf(args.Sequential, limit);
    outcome = TestBatches(*sequential, resultsA, resultsB);
    resultsA.resize(outcome.Games);
    resultsB.resize(outcome.Games);
  }
  if (args.Json) {
    nlohmann::ordered_json summary{{"a", {{"trace", args.Traces[0]}}}, {"b", {{"trace", args.Traces[1]}}}};
    if (sequential.has_value()) summary["sequential"] = SequentialJson(*sequential, outcome);
    summary.update(CompareJson(resultsA, resultsB, limit));
    out << summary.dump() << "\n";
  } else {
    out << "A: " << args.Traces[0] << "\nB: " << args.Traces[1] << "\n";
    if (sequential.has_value()) out << SequentialText(*sequential, outcome);
    out << CompareText(resultsA, resultsB, limit);
  }
  return 0;
}

int ComparePlaying(const CompareArgs& args, std::ostream& out, std::ostream& err) {
  PlayConfig common = RunConfig(args.Run);
  std::optional<Sequential> sequential;
  if (args.Sequential.On) {
    if (common.ShardCount > 1)
      throw InputError{
          "--until-decided plays the whole run; with shards, merge each side's traces and compare "
          "them with --until-decided"};
    sequential = SequentialOf(args.Sequential, common.MaxPieces);
    common.Games = args.Sequential.MaxGames;  // the run's games: those it may play
  }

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
  // Plays each side's games up to `end` (-1: all), from where its trace left off.
  const auto playUpTo = [&](std::int64_t end) {
    for (int s = 0; s < 2 && ok && StopSignal() == 0; ++s) {
      PlayProgress progress;
      std::vector<GameResult>& side = results[s];
      ok = PlayGames(
          configs[s], traces[s].Writer(), [&side](const GameResult& r) { side.push_back(r); }, progress,
          error, static_cast<std::int64_t>(side.size()), end);
    }
  };
  SequentialOutcome outcome;
  if (!sequential.has_value()) {
    playUpTo(-1);
  } else {
    // A batch on each side, then the test over all games so far; a resumed run takes the same steps.
    const std::int64_t most = common.Games;
    for (std::int64_t end = std::min<std::int64_t>(sequential->Batch, most);;
         end = std::min<std::int64_t>(end + sequential->Batch, most)) {
      playUpTo(end);
      if (!ok || StopSignal() != 0) break;
      outcome.Games = static_cast<std::size_t>(end);
      outcome.State = TestFirst(*sequential, results[0], results[1], outcome.Games);
      if (outcome.State.Decision != SprtDecision::Continue) break;
      if (end == most) {
        outcome.Exhausted = true;
        break;
      }
    }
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
    if (sequential.has_value()) summary["sequential"] = SequentialJson(*sequential, outcome);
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
  if (sequential.has_value()) out << SequentialText(*sequential, outcome);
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
  SequentialArgs& sequential = args.Sequential;
  CLI::Option* untilDecided = command.add_flag(
      "--until-decided", sequential.On,
      "Play batches of games on both sides until Wald's sequential probability ratio test on --measure "
      "decides "
      "between H0 (B - A = --h0) and H1 (B - A = --h1), or --max-games is reached, and say which; the paired "
      "differences are taken as normal with their sample variance, and the test is made after every batch. "
      "With two traces (e.g. merged shards), the test is made over their games batch by batch");
  untilDecided->excludes(command.get_option("--games"));
  command
      .add_option("--measure", sequential.Measure,
                  "The sequential test's measure: pieces (survived), rows (per piece) or topout (rate)")
      ->capture_default_str()
      ->needs(untilDecided);
  command.add_option("--h0", sequential.H0, "The mean difference B - A under H0")
      ->capture_default_str()
      ->needs(untilDecided);
  command
      .add_option("--h1", sequential.H1,
                  "The mean difference B - A under H1; by default --h0 plus a twentieth of --max-pieces "
                  "(pieces), 0.01 (rows) or -0.05 (topout)")
      ->needs(untilDecided);
  command.add_option("--alpha", sequential.Alpha, "The chance of deciding H1 when H0 holds")
      ->capture_default_str()
      ->needs(untilDecided);
  command.add_option("--beta", sequential.Beta, "The chance of deciding H0 when H1 holds")
      ->capture_default_str()
      ->needs(untilDecided);
  AddNumberOption(command, "--batch", sequential.Batch, kBatchRange, "Games per side between two tests")
      ->needs(untilDecided);
  AddNumberOption(command, "--max-games", sequential.MaxGames, kGamesRange,
                  "The most games per side the sequential test may play (it takes the place of --games)")
      ->needs(untilDecided);
  command.add_flag("--resume", args.Resume,
                   "Continue the comparison whose traces (--trace-a, --trace-b) a signal stopped: keep their "
                   "complete games and play the rest");
  command.add_flag("--json", args.Json, "Print the comparison as one JSON object");
}

int RunCompare(const CompareArgs& args, std::ostream& out, std::ostream& err) {
  return args.Traces.empty() ? ComparePlaying(args, out, err) : CompareTraces(args, out);
}

}  // namespace zorvel::sim
