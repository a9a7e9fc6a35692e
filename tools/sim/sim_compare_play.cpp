/*
 * Plays the games of both sides from one shared run configuration and compares their results. Each
 * side starts from the common settings and overrides look-ahead, garbage, map and weights where it
 * sets its own. Its trace is opened before any game and committed after play, and on --resume the
 * games the trace kept are the starting point. Without a sequential test every game is played in
 * one go. With one, both sides play a batch at a time and the test looks after each batch until it
 * decides or the games run out.
 */
#include <algorithm>
#include <optional>

#include "editor/map_file.h"
#include "files/safe_file.h"
#include "flow/settings.h"
#include "tools/sim/sim_compare_parts.h"
#include "tools/sim/sim_options.h"
#include "tools/sim/sim_play.h"
#include "tools/sim/sim_weights.h"

namespace zorvel::sim {
namespace {

// One line describing a side's settings for the text output; map and weights are named only when
// set.
std::string Describe(const PlayConfig& c, const std::string& map, const std::string& weights) {
  return "look-ahead " + std::to_string(c.LookAhead) + ", garbage " +
         (c.Garbage == kGarbageOff ? std::string("off") : "every " + std::to_string(c.Garbage) + " pieces") +
         (map.empty() ? "" : ", map " + map) + (weights.empty() ? "" : ", weights " + weights);
}

}  // namespace

int ComparePlaying(const CompareArgs& args, std::ostream& out, std::ostream& err) {
  PlayConfig common = RunConfig(args.Run);
  std::optional<SequentialRun> sequential;
  if (args.Sequential.On) {
    // A sequential test must look at every game of the run in order, which a single shard does not
    // give.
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
    // A side's 0 or empty value means unset and takes the common value instead.
    c.LookAhead = side.LookAhead != 0 ? side.LookAhead : args.Common.LookAhead;
    c.Garbage = side.Garbage != 0 ? side.Garbage : args.Common.Garbage;
    maps[s] = side.Map.empty() ? args.Common.Map : side.Map;
    std::string error;
    // Each map read adds its file to `inputs`; the same list then goes to WeightsOption and to
    // CheckOutputPath for each trace.
    if (!maps[s].empty() && !ReadMapFile(maps[s], c.Map, error, &inputs.emplace_back()))
      throw InputError{error};
    weights[s] = side.Weights.empty() ? args.Common.Weights : side.Weights;
    c.Weights = WeightsOption(weights[s], inputs);
  }
  // Two sides writing one trace file would overwrite each other.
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
    // A trace that fails to open ends the run before any game. Kept gives the games a resumed
    // trace already holds, and play goes on from their count.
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
    // Play stops at the next side once it failed or a signal arrived, so after a stop B may hold
    // fewer games than A.
    for (int s = 0; s < 2 && ok && StopSignal() == 0; ++s) {
      PlayProgress progress;
      std::vector<GameResult>& side = results[s];
      ok = PlayGames(
          configs[s], traces[s].Writer(), [&side](const GameResult& r) { side.push_back(r); }, progress,
          error, static_cast<std::int64_t>(side.size()), end);
    }
  };
  if (!sequential.has_value()) {
    playUpTo(-1);
  } else {
    // A batch on each side, then the test over all games so far; a resumed run takes the same steps.
    const std::int64_t most = common.Games;
    // Each end grows by a batch and is capped at the run's games. With a batch of 20 and 50 games,
    // the test looks at 20, 40 and 50; if it is still undecided at 50, the run is marked
    // exhausted.
    for (std::int64_t end = std::min<std::int64_t>(sequential->Batch, most);;
         end = std::min<std::int64_t>(end + sequential->Batch, most)) {
      playUpTo(end);
      if (!ok || StopSignal() != 0) break;
      // Look reads the games up to `end` on both sides, so both must have played that far; a stop
      // or failure leaves the loop before it.
      if (sequential->Test.Look(results[0], results[1], static_cast<std::size_t>(end)) !=
          SequentialDecision::Continue)
        break;
      if (end == most) {
        sequential->Exhausted = true;
        break;
      }
    }
  }
  // Traces are committed after a signal too, so the completed games are kept for --resume.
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

  const SequentialRun* run = sequential.has_value() ? &*sequential : nullptr;
  if (args.Json) {
    // The run's settings and each side's resolved settings come first, with an unset map or
    // weights as null; CompareJson's fields are merged after them.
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
    if (run != nullptr) summary["sequential"] = SequentialJson(*run);
    summary.update(CompareJson(results[0], results[1], common.MaxPieces, run));
    out << summary.dump() << "\n";
    return 0;
  }
  out << "A: " << Describe(configs[0], maps[0], weights[0])
      << "\nB: " << Describe(configs[1], maps[1], weights[1]) << "\n";
  out << "seed " << common.Seed << ", " << results[0].size() << " games"
      << (common.ShardCount > 1 ? " (shard " + args.Run.Shard + " of " + std::to_string(common.Games) + ")"
                                : "")
      << ", at most " << common.MaxPieces << " pieces each\n";
  if (run != nullptr) out << SequentialText(*run);
  out << CompareText(results[0], results[1], common.MaxPieces, run);
  return 0;
}

}  // namespace zorvel::sim
