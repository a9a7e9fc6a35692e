#include "tools/sim/sim_cli.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <nlohmann/json.hpp>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "editor/map_file.h"
#include "files/safe_file.h"
#include "tools/sim/sim_compare.h"
#include "tools/sim/sim_eval.h"
#include "tools/sim/sim_merge.h"
#include "tools/sim/sim_options.h"
#include "tools/sim/sim_play.h"
#include "tools/sim/sim_report.h"
#include "tools/sim/sim_summary.h"
#include "tools/sim/sim_weights.h"
#include "tools/sim/trace_io.h"

namespace zorvel::sim {
namespace {

struct PlayArgs {
  RunArgs Run;
  std::int32_t LookAhead = 1;
  std::int32_t Garbage = 55;
  std::string Map;
  std::string Weights;
  std::string Trace;
  bool Json = false;
};

struct EvalArgs {
  std::string Board;
  std::string Piece;
  std::string Next;
  std::int32_t LookAhead = 1;
  std::string Weights;
  bool Json = false;
};

std::int32_t KindOf(const std::string& letter, const char* option) {
  const std::int32_t kind = letter.size() == 1 ? PieceKindFromLetter(letter[0]) : 0;
  if (kind == 0)
    throw InputError{std::string(option) + ": unknown piece \"" + letter + "\" (use one of Z J S T O I L)"};
  return kind;
}

// Shows games and pieces done on stderr while the games run; only used on a terminal.
class ProgressLine {
 public:
  ProgressLine(const PlayProgress& progress, std::int32_t games) {
    thread_ = std::thread([this, &progress, games] {
      std::unique_lock lock(mutex_);
      while (!done_) {
        std::fprintf(stderr, "\r%d/%d games, %lld pieces ", progress.Games.load(), games,
                     static_cast<long long>(progress.Pieces.load()));
        std::fflush(stderr);
        wake_.wait_for(lock, std::chrono::milliseconds(250));
      }
      std::fprintf(stderr, "\r\033[K");
      std::fflush(stderr);
    });
  }
  ~ProgressLine() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::thread thread_;
};

int RunPlay(const PlayArgs& args, std::ostream& out, std::ostream& err) {
  PlayConfig config = RunConfig(args.Run);
  CheckLookAhead(args.LookAhead, "--lookahead");
  CheckGarbage(args.Garbage, "--garbage");
  config.LookAhead = args.LookAhead;
  config.Garbage = args.Garbage;
  std::string error;
  std::vector<FileId> inputs;
  if (!args.Map.empty()) {
    if (!ReadMapFile(args.Map, config.Map, error, &inputs.emplace_back())) throw InputError{error};
  }
  config.Weights = WeightsOption(args.Weights, inputs);
  if (!args.Trace.empty() && !CheckOutputPath(args.Trace, inputs, error)) throw InputError{error};

  // Everything is checked: only now is anything created, and the trace only appears whole.
  TraceFile trace;
  if (!args.Trace.empty() && !trace.Open(args.Trace, error)) throw InputError{error};

  nlohmann::ordered_json head{
      {"seed", config.Seed},       {"games", config.Games},          {"lookahead", config.LookAhead},
      {"garbage", config.Garbage}, {"max_pieces", config.MaxPieces}, {"threads", config.Threads}};
  if (config.ShardCount > 1) head["shard"] = args.Run.Shard;
  SummaryWriter summary(out, args.Json, head);
  PlayProgress progress;
  const auto start = std::chrono::steady_clock::now();
  bool ok;
  {
    std::unique_ptr<ProgressLine> line;
    if (::isatty(STDERR_FILENO) == 1) {
      try {
        line = std::make_unique<ProgressLine>(progress, ShardGameCount(config));
      } catch (const std::system_error&) {
        // No progress line then; the games still run.
      }
    }
    ok = PlayGames(
        config, args.Trace.empty() ? nullptr : &trace.Writer(),
        [&summary](const GameResult& r) { summary.Game(r); }, progress, error);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (ok && !args.Trace.empty()) ok = trace.Commit(error);
  if (!ok) {
    out.flush();
    err << "zorvel-sim: " << error << "\n";
    return kExitFailure;
  }
  const RunSpeed speed{seconds, config.Threads};
  summary.Finish(&speed);
  if (!out.flush()) {
    err << "zorvel-sim: cannot write the results: " << std::strerror(errno) << "\n";
    return kExitFailure;
  }
  return 0;
}

int RunEval(const EvalArgs& args, std::ostream& out) {
  EvalConfig config;
  config.Kind = KindOf(args.Piece, "--piece");
  const std::size_t comma = args.Next.find(',');
  config.Next = KindOf(args.Next.substr(0, comma), "--next");
  if (comma != std::string::npos) config.AfterNext = KindOf(args.Next.substr(comma + 1), "--next");
  CheckLookAhead(args.LookAhead, "--lookahead");
  if (args.LookAhead == 2 && config.AfterNext == 0)
    throw InputError{"--lookahead 2 needs a second next piece: --next K2,K3"};
  config.LookAhead = args.LookAhead;
  std::string error;
  if (!ReadBoardFile(args.Board, config.Board, error)) throw InputError{error};
  std::vector<FileId> inputs;
  config.Weights = WeightsOption(args.Weights, inputs);

  const EvalResult result = Evaluate(config);
  out << (args.Json ? EvalJson(result) : EvalText(result, config));
  return 0;
}

constexpr const char* kWeightsHelp =
    "The AI's weights and thresholds: a JSON object of every name that `zorvel-sim weights` prints";

}  // namespace

int SimMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  CLI::App app{
      "zorvel-sim: plays zorvel games headless with the AI player, or scores one piece's placements."};
  app.require_subcommand(1);

  PlayArgs play;
  CLI::App* playCommand = app.add_subcommand(
      "play", "Play games with the AI on the real game rules, one piece per frame, and print a summary.");
  AddRunOptions(*playCommand, play.Run);
  playCommand->add_option("--lookahead", play.LookAhead, "AI look-ahead, 1 or 2")->capture_default_str();
  playCommand
      ->add_option("--garbage", play.Garbage, "Garbage interval in pieces, 5 to 55 in steps of 5; 55 is none")
      ->capture_default_str();
  playCommand->add_option("--map", play.Map, "Starting layout: a map file (.zvl)");
  playCommand->add_option("--weights", play.Weights, kWeightsHelp);
  playCommand->add_option("--trace", play.Trace,
                          "Write game records as JSON Lines: one line per placed piece, one per game end; "
                          "gzip-compressed when the name ends in .gz");
  playCommand->add_flag("--json", play.Json, "Print the summary as one JSON object");

  EvalArgs eval;
  CLI::App* evalCommand =
      app.add_subcommand("eval", "Score every placement of a piece on a board and show the AI's choice.");
  evalCommand->add_option("--board", eval.Board, "Board file: map-file lines, line k is row k (up to 20)")
      ->required();
  evalCommand->add_option("--piece", eval.Piece, "The current piece: Z J S T O I L")->required();
  evalCommand->add_option("--next", eval.Next, "The next piece, and the one after it: K2[,K3]")->required();
  evalCommand->add_option("--lookahead", eval.LookAhead, "AI look-ahead, 1 or 2 (2 needs K3)")
      ->capture_default_str();
  evalCommand->add_option("--weights", eval.Weights, kWeightsHelp);
  evalCommand->add_flag("--json", eval.Json, "Print the scores and the choice as JSON");

  MergeArgs merge;
  CLI::App* mergeCommand = AddMergeCommand(app, merge);
  CompareArgs compare;
  CLI::App* compareCommand = AddCompareCommand(app, compare);
  ReportArgs report;
  CLI::App* reportCommand = AddReportCommand(app, report);

  CLI::App* weightsCommand = app.add_subcommand(
      "weights", "Print the AI's built-in weights and thresholds as a weight file for --weights.");

  for (CLI::App* command : {playCommand, evalCommand, mergeCommand, compareCommand, reportCommand})
    RefuseEmptyValues(*command);

  try {
    app.parse(argc, argv);
    if (playCommand->parsed()) return RunPlay(play, out, err);
    if (mergeCommand->parsed()) return RunMerge(merge, out, err);
    if (compareCommand->parsed()) return RunCompare(compare, out, err);
    if (reportCommand->parsed()) return RunReport(report, err);
    if (weightsCommand->parsed()) {
      if (out << WeightsJson(kBuiltInWeights) && out.flush()) return 0;
      err << "zorvel-sim: cannot write the weights: " << std::strerror(errno) << "\n";
      return kExitFailure;
    }
    return RunEval(eval, out);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e, out, err);  // --help
    err << "zorvel-sim: " << e.what() << "\n";
    return kExitBadInput;
  } catch (const InputError& e) {
    err << "zorvel-sim: " << e.Message << "\n";
    return kExitBadInput;
  } catch (const std::bad_alloc&) {
    err << "zorvel-sim: out of memory\n";
    return kExitFailure;
  } catch (const std::system_error& e) {
    err << "zorvel-sim: " << e.code().message() << "\n";
    return kExitFailure;
  }
}

}  // namespace zorvel::sim
