/*
 * Compares two existing traces instead of playing. Each trace is read whole into results and start
 * records, and a truncated trace is kept and noted as partial. The two are then checked to hold
 * the same games by count, piece limit, game number and, where stated, start before they are
 * compared. With a sequential test, the games are replayed through it in batches and only those it
 * looked at are compared.
 */
#include <algorithm>

#include "record/record_io.h"
#include "tools/sim/sim_compare_parts.h"
#include "tools/sim/sim_options.h"
#include "tools/sim/sim_run.h"

namespace zorvel::sim {
namespace {

// A trace's games: their results and, where the trace states them, how they start.
struct TraceGames {
  std::vector<GameResult> Results;
  std::vector<std::optional<StartRecord>> Starts;
  std::int32_t Limit = 0;  // the piece limit: the run line's, or the most pieces a game reached it with
  std::string Partial;     // what makes the trace partial, or ""
};

// Refuses a game continued from another run, and any read error other than a truncation, which
// becomes the Partial note. A trace with no complete game is refused too.
TraceGames ReadGames(const std::string& path) {
  RecordGameReader reader;
  std::string error;
  if (!reader.Open(path, error)) throw InputError{error};
  TraceGames games;
  RecordGame game;
  while (reader.Next(game)) {
    if (const std::string continued = ContinuedGameError(path, game); !continued.empty())
      throw InputError{continued};
    games.Results.push_back(game.Result);
    games.Starts.push_back(game.Start);
  }
  if (!reader.Error().empty() && !reader.Truncated()) throw InputError{reader.Error()};
  games.Partial = PartialNote(reader, games.Results.size());
  if (games.Results.empty())
    throw InputError{games.Partial.empty() ? path + " holds no game" : games.Partial + ": no complete game"};
  // Without a run line the limit is taken from the censored games, e.g. games censored at 400 and
  // 500 pieces give 500. With none censored it stays 0, which CompareTraces treats as unknown.
  if (reader.Run().has_value()) {
    games.Limit = reader.Run()->MaxPieces;
  } else {
    for (const GameResult& r : games.Results)
      if (Censored(r)) games.Limit = std::max(games.Limit, static_cast<std::int32_t>(PiecesSurvived(r)));
  }
  return games;
}

}  // namespace

int CompareTraces(const CompareArgs& args, std::ostream& out, std::ostream& err) {
  if (args.Traces.size() != 2) throw InputError{"compare takes two traces, A and B, or none"};
  if (args.Resume)
    throw InputError{"--resume continues a comparison that plays its games, not one of traces"};
  TraceGames a = ReadGames(args.Traces[0]);
  TraceGames b = ReadGames(args.Traces[1]);
  const std::string both = args.Traces[0] + " and " + args.Traces[1];
  // A partial trace is compared over the games both hold; complete ones must hold the same games.
  if (a.Results.size() != b.Results.size()) {
    if (a.Partial.empty() && b.Partial.empty())
      throw InputError{both + " do not hold the same games: " + std::to_string(a.Results.size()) + " and " +
                       std::to_string(b.Results.size()) + " games"};
    const std::size_t common = std::min(a.Results.size(), b.Results.size());
    for (TraceGames* side : {&a, &b}) {
      side->Results.resize(common);
      side->Starts.resize(common);
    }
  }
  // A limit of 0 is unknown and agrees with anything; the larger of the two is then the known one.
  if (a.Limit != b.Limit && a.Limit != 0 && b.Limit != 0)
    throw InputError{both + " do not hold the same games: max-pieces " + std::to_string(a.Limit) + " and " +
                     std::to_string(b.Limit)};
  const std::int32_t limit = std::max(a.Limit, b.Limit);
  // Games are paired by position, so the game numbers must match at every position.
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
  std::string partial;
  for (const TraceGames* side : {&a, &b}) {
    if (side->Partial.empty()) continue;
    partial += (partial.empty() ? "" : "; ") + side->Partial;
  }
  if (!partial.empty())
    err << "zorvel-sim: warning: " << partial << " (compared over the " << a.Results.size()
        << " games both hold)\n";

  std::optional<SequentialRun> sequential;
  if (args.Sequential.On) {
    // The test as the games came, batch by batch: the games after its decision are not compared.
    sequential = SequentialOf(args.Sequential, limit);
    TestInBatches(sequential->Test, a.Results, b.Results, sequential->Batch);
    sequential->Exhausted = sequential->Test.State().Decision == SequentialDecision::Continue;
    const std::size_t looked = static_cast<std::size_t>(sequential->Test.State().Games);
    a.Results.resize(looked);
    b.Results.resize(looked);
  }
  const SequentialRun* run = sequential.has_value() ? &*sequential : nullptr;
  if (args.Json) {
    nlohmann::ordered_json summary{{"a", {{"trace", args.Traces[0]}}}, {"b", {{"trace", args.Traces[1]}}}};
    summary["partial"] = partial.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(partial);
    if (run != nullptr) summary["sequential"] = SequentialJson(*run);
    summary.update(CompareJson(a.Results, b.Results, limit, run));
    out << summary.dump() << "\n";
  } else {
    out << "A: " << args.Traces[0] << "\nB: " << args.Traces[1] << "\n";
    if (!partial.empty()) out << "partial: " << partial << "\n";
    if (run != nullptr) out << SequentialText(*run);
    out << CompareText(a.Results, b.Results, limit, run);
  }
  return 0;
}

}  // namespace zorvel::sim
