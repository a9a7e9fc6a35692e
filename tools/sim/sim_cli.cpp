#include "tools/sim/sim_cli.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "editor/map_file.h"
#include "tools/sim/sim_eval.h"
#include "tools/sim/sim_play.h"

namespace zorvel::sim {
namespace {

constexpr int kExitFailure = 1;
constexpr int kExitBadInput = 2;

// Bad input: reported in one line by SimMain.
struct InputError {
  std::string Message;
};

struct PlayArgs {
  std::uint64_t Seed = 1;
  std::int32_t Games = 1;
  std::int32_t LookAhead = 1;
  std::int32_t Garbage = 55;
  std::int32_t MaxPieces = 1000;
  std::int32_t Threads = 0;  // 0: all cores
  std::string Map;
  std::string Trace;
  bool Json = false;
};

struct EvalArgs {
  std::string Board;
  std::string Piece;
  std::string Next;
  std::int32_t LookAhead = 1;
  bool Json = false;
};

void CheckLookAhead(std::int32_t lookAhead) {
  if (lookAhead != 1 && lookAhead != 2)
    throw InputError{"--lookahead must be 1 or 2, not " + std::to_string(lookAhead)};
}

std::int32_t KindOf(const std::string& letter, const char* option) {
  const std::int32_t kind = letter.size() == 1 ? PieceKindFromLetter(letter[0]) : 0;
  if (kind == 0)
    throw InputError{std::string(option) + ": unknown piece \"" + letter + "\" (use one of Z J S T O I L)"};
  return kind;
}

std::string Clears(const std::int32_t (&clears)[5]) {
  return "single " + std::to_string(clears[1]) + ", double " + std::to_string(clears[2]) + ", triple " +
         std::to_string(clears[3]) + ", four " + std::to_string(clears[4]);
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
  if (args.Games < 1) throw InputError{"--games must be at least 1"};
  CheckLookAhead(args.LookAhead);
  if (args.Garbage < 5 || args.Garbage > 55 || args.Garbage % 5 != 0)
    throw InputError{"--garbage must be a multiple of 5 from 5 to 55 (55 is none), not " +
                     std::to_string(args.Garbage)};
  if (args.MaxPieces < 1) throw InputError{"--max-pieces must be at least 1"};
  if (args.Threads < 0) throw InputError{"--threads must be at least 1 (0: all cores)"};

  PlayConfig config;
  config.Seed = args.Seed;
  config.Games = args.Games;
  config.LookAhead = args.LookAhead;
  config.Garbage = args.Garbage;
  config.MaxPieces = args.MaxPieces;
  config.Threads =
      args.Threads != 0 ? args.Threads : static_cast<std::int32_t>(std::thread::hardware_concurrency());
  if (config.Threads < 1) config.Threads = 1;
  std::string error;
  if (!args.Map.empty() && !ReadMapFile(args.Map, config.Map, error)) throw InputError{error};

  // Everything is checked: only now is anything created.
  std::FILE* trace = nullptr;
  if (!args.Trace.empty()) {
    trace = std::fopen(args.Trace.c_str(), "wb");
    if (trace == nullptr) throw InputError{"cannot create " + args.Trace + ": " + std::strerror(errno)};
    std::setvbuf(trace, nullptr, _IOFBF, 1 << 20);
  }

  std::vector<GameResult> results;
  PlayProgress progress;
  const auto start = std::chrono::steady_clock::now();
  bool ok;
  {
    std::unique_ptr<ProgressLine> line;
    if (::isatty(STDERR_FILENO) == 1) line = std::make_unique<ProgressLine>(progress, config.Games);
    ok = PlayGames(config, trace, results, progress, error);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (trace != nullptr && std::fclose(trace) != 0 && ok) {
    ok = false;
    error = std::string("cannot write the trace: ") + std::strerror(errno);
  }
  if (!ok) {
    err << "zorvel-sim: " << error << "\n";
    return kExitFailure;
  }

  std::int64_t pieces = 0;
  std::int64_t lines = 0;
  std::int32_t topOuts = 0;
  std::int32_t clears[5] = {};
  for (const GameResult& r : results) {
    pieces += r.Pieces;
    lines += r.Lines;
    topOuts += r.End == GameEnd::TopOut ? 1 : 0;
    for (std::int32_t n = 1; n <= 4; ++n) clears[n] += r.Clears[n];
  }
  const double rate = seconds > 0 ? static_cast<double>(pieces) / seconds : 0.0;

  if (args.Json) {
    using Json = nlohmann::ordered_json;
    Json games = Json::array();
    for (const GameResult& r : results) {
      games.push_back(Json{{"game", r.Game},
                           {"end", GameEndName(r.End)},
                           {"pieces", r.Pieces},
                           {"lines", r.Lines},
                           {"clears", {r.Clears[1], r.Clears[2], r.Clears[3], r.Clears[4]}}});
    }
    const Json summary{
        {"seed", config.Seed},
        {"games", config.Games},
        {"lookahead", config.LookAhead},
        {"garbage", config.Garbage},
        {"max_pieces", config.MaxPieces},
        {"threads", config.Threads},
        {"results", games},
        {"total", Json{{"pieces", pieces},
                       {"lines", lines},
                       {"clears", {clears[1], clears[2], clears[3], clears[4]}},
                       {"topouts", topOuts}}},
        {"seconds", seconds},
        {"pieces_per_second", rate},
    };
    out << summary.dump() << "\n";
    return 0;
  }
  for (const GameResult& r : results) {
    out << "game " << r.Game << ": " << r.Pieces << " pieces, " << r.Lines << " lines (" << Clears(r.Clears)
        << "), " << GameEndName(r.End) << "\n";
  }
  out << "total: " << config.Games << " games, " << pieces << " pieces, " << lines << " lines ("
      << Clears(clears) << "), " << topOuts << " topouts\n";
  char speed[128];
  std::snprintf(speed, sizeof speed, "speed: %.0f pieces/s (%.3f s, %d threads)\n", rate, seconds,
                config.Threads);
  out << speed;
  return 0;
}

int RunEval(const EvalArgs& args, std::ostream& out) {
  EvalConfig config;
  config.Kind = KindOf(args.Piece, "--piece");
  const std::size_t comma = args.Next.find(',');
  config.Next = KindOf(args.Next.substr(0, comma), "--next");
  if (comma != std::string::npos) config.AfterNext = KindOf(args.Next.substr(comma + 1), "--next");
  CheckLookAhead(args.LookAhead);
  if (args.LookAhead == 2 && config.AfterNext == 0)
    throw InputError{"--lookahead 2 needs a second next piece: --next K2,K3"};
  config.LookAhead = args.LookAhead;
  std::string error;
  if (!ReadBoardFile(args.Board, config.Board, error)) throw InputError{error};

  const EvalResult result = Evaluate(config);
  out << (args.Json ? EvalJson(result) : EvalText(result, config));
  return 0;
}

}  // namespace

int SimMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  CLI::App app{
      "zorvel-sim: plays zorvel games headless with the AI player, or scores one piece's placements."};
  app.require_subcommand(1);

  PlayArgs play;
  CLI::App* playCommand = app.add_subcommand(
      "play", "Play games with the AI on the real game rules, one piece per frame, and print a summary.");
  playCommand
      ->add_option("--seed", play.Seed,
                   "Seed of the run; game g plays from a seed mixed from it and g, so a seed gives the "
                   "same games and trace on any thread count")
      ->capture_default_str();
  playCommand->add_option("--games", play.Games, "Number of games")->capture_default_str();
  playCommand->add_option("--lookahead", play.LookAhead, "AI look-ahead, 1 or 2")->capture_default_str();
  playCommand
      ->add_option("--garbage", play.Garbage, "Garbage interval in pieces, 5 to 55 in steps of 5; 55 is none")
      ->capture_default_str();
  playCommand->add_option("--max-pieces", play.MaxPieces, "Pieces after which a game stops")
      ->capture_default_str();
  playCommand->add_option("--map", play.Map, "Starting layout: a map file (.zvl)");
  playCommand->add_option("--threads", play.Threads, "Worker threads; 0 uses all cores")
      ->capture_default_str();
  playCommand->add_option("--trace", play.Trace,
                          "Write game records as JSON Lines: one line per placed piece, one per game end");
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
  evalCommand->add_flag("--json", eval.Json, "Print the scores and the choice as JSON");

  try {
    app.parse(argc, argv);
    if (playCommand->parsed()) return RunPlay(play, out, err);
    return RunEval(eval, out);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e, out, err);  // --help
    err << "zorvel-sim: " << e.what() << "\n";
    return kExitBadInput;
  } catch (const InputError& e) {
    err << "zorvel-sim: " << e.Message << "\n";
    return kExitBadInput;
  }
}

}  // namespace zorvel::sim
