#include "tools/sim/sim_merge.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include "files/safe_file.h"
#include "tools/sim/sim_options.h"
#include "tools/sim/sim_summary.h"
#include "tools/sim/trace_io.h"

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

int RunMerge(const MergeArgs& args, std::ostream& out, std::ostream& err) {
  struct Source {
    TraceGameReader Reader;
    TraceGame Game;
    bool Has = false;
  };
  std::vector<std::unique_ptr<Source>> sources;
  std::string error;
  for (const std::string& path : args.Traces) {
    sources.push_back(std::make_unique<Source>());
    if (!sources.back()->Reader.Open(path, error)) throw InputError{error};
  }
  auto advance = [](Source& source) {
    source.Has = source.Reader.Next(source.Game);
    if (!source.Has && !source.Reader.Error().empty()) throw InputError{source.Reader.Error()};
  };
  for (auto& source : sources) advance(*source);

  std::vector<FileId> inputs;
  for (const auto& source : sources) inputs.push_back(source->Reader.Id());
  if (!CheckOutputPath(args.Out, inputs, error)) throw InputError{error};
  TraceFile trace;
  if (!trace.Open(args.Out, error)) throw InputError{error};
  // The results wait until every input has been read, so bad input prints nothing.
  std::vector<GameResult> results;
  for (;;) {
    Source* first = nullptr;
    for (auto& source : sources) {
      if (!source->Has) continue;
      if (first != nullptr && source->Game.Game == first->Game.Game)
        throw InputError{"game " + std::to_string(first->Game.Game) + " is in both " + first->Reader.Path() +
                         " and " + source->Reader.Path()};
      if (first == nullptr || source->Game.Game < first->Game.Game) first = source.get();
    }
    if (first == nullptr) break;
    const std::int64_t expected = static_cast<std::int64_t>(results.size()) + 1;
    if (first->Game.Game != expected)
      throw InputError{"no trace holds game " + std::to_string(expected) + " (the next one is game " +
                       std::to_string(first->Game.Game) + " in " + first->Reader.Path() + ")"};
    for (const std::string& line : first->Game.Lines) {
      if (!trace.Writer().Write(line.data(), line.size()) || !trace.Writer().Write("\n", 1)) {
        err << "zorvel-sim: cannot write " << args.Out << ": " << std::strerror(errno) << "\n";
        return kExitFailure;
      }
    }
    results.push_back(first->Game.Result);
    advance(*first);
  }
  if (results.empty()) throw InputError{"the traces hold no game"};
  if (!trace.Commit(error)) {
    err << "zorvel-sim: " << error << "\n";
    return kExitFailure;
  }

  SummaryWriter summary(out, args.Json, nlohmann::ordered_json::object());
  for (const GameResult& r : results) summary.Game(r);
  summary.Finish(nullptr);
  return 0;
}

}  // namespace zorvel::sim
