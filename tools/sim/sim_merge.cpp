/*
 * Joins the traces of one run's shards into a single trace, in the form an unsharded run writes,
 * and prints the summary of all its games. RunMerge opens every input with a strict reader and
 * reads each one's first game. OneRun then checks that the inputs state the same run. The merge
 * repeatedly takes the input with the lowest pending game number, checks that it is the next game
 * in sequence, copies its lines and reads that input's next game. The results are summarized only
 * after the output is committed, so bad input throws InputError before any summary is printed.
 */
#include "tools/sim/sim_merge.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include "files/safe_file.h"
#include "record/record_io.h"
#include "tools/sim/sim_options.h"
#include "tools/sim/sim_run.h"
#include "tools/sim/sim_summary.h"

namespace zorvel::sim {

void AddMergeCommand(CLI::App& command, MergeArgs& args) {
  command.description(
      "Join the traces of a run's shards into the trace of the whole run and print its summary.");
  command.add_option("traces", args.Traces, "Traces of the shards (.jsonl or .jsonl.gz), in any order")
      ->required();
  command.add_option("--trace", args.Out, "The joined trace; gzip-compressed when the name ends in .gz")
      ->required();
  command.add_flag("--json", args.Json, "Print the summary as one JSON object");
}

namespace {

// One input trace and its pending game; Has turns false once the reader has no more games. Each
// Source sits behind a unique_ptr, so pointers kept to it stay valid while the vector grows.
struct Source {
  RecordGameReader Reader{RecordGameReader::Mode::Strict, true};
  RecordGame Game;
  bool Has = false;
};

[[noreturn]] void NotOneRun(const Source& a, const Source& b, const std::string& difference) {
  throw InputError{a.Reader.Path() + " and " + b.Reader.Path() + " are not shards of one run: " + difference};
}

// The run all shards state, or none when none states one (traces older than run lines).
std::optional<RunRecord> OneRun(const std::vector<std::unique_ptr<Source>>& sources) {
  // stated is the first input that names a run, and every later stated run is compared against it.
  // unstated remembers an input that names none.
  const Source* stated = nullptr;
  const Source* unstated = nullptr;
  for (const auto& source : sources) {
    const std::optional<RunRecord>& run = source->Reader.Run();
    if (!run.has_value()) {
      unstated = source.get();
      continue;
    }
    if (stated == nullptr) {
      stated = source.get();
      continue;
    }
    const std::string difference = RunDifference(*stated->Reader.Run(), *run);
    if (!difference.empty()) NotOneRun(*stated, *source, difference);
  }
  if (stated == nullptr) return std::nullopt;
  // Inputs must either all state a run or all state none; a mix is refused.
  if (unstated != nullptr) NotOneRun(*stated, *unstated, "only the first states its run");
  RunRecord whole = *stated->Reader.Run();
  // The joined trace is a whole run, so its shard becomes 1 of 1.
  whole.ShardIndex = 1;
  whole.ShardCount = 1;
  return whole;
}

}  // namespace

int RunMerge(const MergeArgs& args, std::ostream& out, std::ostream& err) {
  std::vector<std::unique_ptr<Source>> sources;
  std::string error;
  for (const std::string& path : args.Traces) {
    sources.push_back(std::make_unique<Source>());
    if (!sources.back()->Reader.Open(path, error)) throw InputError{error};
  }
  // Reads one input's next game. A reader error, unlike a clean end, is bad input.
  auto advance = [](Source& source) {
    source.Has = source.Reader.Next(source.Game);
    if (!source.Has && !source.Reader.Error().empty()) throw InputError{source.Reader.Error()};
  };
  // Each input holds its first pending game before the run lines are compared and the merge
  // starts.
  for (auto& source : sources) advance(*source);
  const std::optional<RunRecord> run = OneRun(sources);

  std::vector<FileId> inputs;
  for (const auto& source : sources) inputs.push_back(source->Reader.Id());
  // The output path is checked against every input's file id before the output is opened.
  if (!CheckOutputPath(args.Out, inputs, error)) throw InputError{error};
  RecordFile trace;
  if (!trace.Open(args.Out, error)) throw InputError{error};
  auto write = [&](std::string_view text) {
    if (trace.Writer().Write(text)) return true;
    err << "zorvel-sim: cannot write " << args.Out << ": " << std::strerror(errno) << "\n";
    return false;
  };
  // The run line, when the inputs state one, comes first in the joined trace.
  if (run.has_value()) {
    RecordLineBuffer line;
    if (!write(std::string_view(line, FormatRunLine(*run, line)))) return kExitFailure;
  }
  // The results wait until every input has been read, so bad input prints nothing.
  std::vector<GameResult> results;
  std::optional<StartRecord> firstStart;
  const Source* firstStartFrom = nullptr;
  for (;;) {
    // Finds the input with the lowest pending game number. Two inputs pending the same number
    // means a game is in both.
    Source* first = nullptr;
    for (auto& source : sources) {
      if (!source->Has) continue;
      if (first != nullptr && source->Game.Game == first->Game.Game)
        throw InputError{"game " + std::to_string(first->Game.Game) + " is in both " + first->Reader.Path() +
                         " and " + source->Reader.Path()};
      if (first == nullptr || source->Game.Game < first->Game.Game) first = source.get();
    }
    if (first == nullptr) break;
    // Games must come out as 1, 2, 3, ... with no gap. With shards 1/2 and 2/2 of a four-game run,
    // they are taken as 1, 2, 3, 4 from alternating inputs, and a missing game is reported by the
    // first number no input holds.
    const std::int64_t expected = static_cast<std::int64_t>(results.size()) + 1;
    if (first->Game.Game != expected)
      throw InputError{"no trace holds game " + std::to_string(expected) + " (the next one is game " +
                       std::to_string(first->Game.Game) + " in " + first->Reader.Path() + ")"};
    // The games of one run start from one seed and one layout.
    if (const std::optional<StartRecord>& start = first->Game.Start) {
      // The first game carrying a start record sets the reference, and every later start must
      // match it.
      if (!firstStart.has_value()) {
        firstStart = start;
        firstStartFrom = first;
      } else if (const std::string difference = StartDifference(*firstStart, *start); !difference.empty()) {
        NotOneRun(*firstStartFrom, *first, "game " + std::to_string(first->Game.Game) + ": " + difference);
      }
    }
    for (const std::string& line : first->Game.Lines)
      if (!write(line) || !write("\n")) return kExitFailure;
    results.push_back(first->Game.Result);
    advance(*first);
  }
  if (results.empty()) throw InputError{"the traces hold no game"};
  // With a run line, the number of games must equal the run's Games. Fewer means the tail of some
  // shard is missing.
  if (run.has_value() && static_cast<std::int64_t>(results.size()) != run->Games)
    throw InputError{"no trace holds game " + std::to_string(results.size() + 1) + " of the run's " +
                     std::to_string(run->Games)};
  // The trace is committed only after every check has passed.
  if (!trace.Commit(error)) {
    err << "zorvel-sim: " << error << "\n";
    return kExitFailure;
  }

  // The summary gets an empty head and no speed, since merge plays no games.
  SummaryWriter summary(out, args.Json, nlohmann::ordered_json::object());
  for (const GameResult& r : results) summary.Game(r);
  summary.Finish(nullptr);
  return 0;
}

}  // namespace zorvel::sim
