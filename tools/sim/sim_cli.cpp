#include "tools/sim/sim_cli.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "editor/map_file.h"
#include "files/safe_file.h"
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
  std::string Seed = "1";  // parsed by ParseSeed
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

// An empty value is a slip (an unset variable in a script), not a request for the default.
CLI::Validator NonEmpty() {
  return CLI::Validator(
      [](std::string& value) { return value.empty() ? std::string("must not be empty") : std::string(); }, "",
      "NONEMPTY");
}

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

// Only plain decimal digits: no sign, no space, nothing that a wider or signed parse would bend.
std::uint64_t ParseSeed(const std::string& text) {
  std::uint64_t seed = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, seed);
  if (text.empty() || ec != std::errc{} || ptr != end || text[0] < '0' || text[0] > '9')
    throw InputError{"--seed must be a decimal number from 0 to 18446744073709551615, not \"" + text + "\""};
  return seed;
}

// Writes the summary as the games finish, in game order, so nothing grows with their number:
// a line per game and the totals, or one JSON object whose "results" array is written game by game.
class SummaryWriter {
 public:
  using Json = nlohmann::ordered_json;

  SummaryWriter(std::ostream& out, const PlayConfig& config, bool json) : out_(out), json_(json) {
    if (!json_) return;
    const std::string head =
        Json{{"seed", config.Seed},       {"games", config.Games},          {"lookahead", config.LookAhead},
             {"garbage", config.Garbage}, {"max_pieces", config.MaxPieces}, {"threads", config.Threads}}
            .dump();
    out_ << std::string_view(head).substr(0, head.size() - 1) << ",\"results\":[";
  }

  void Game(const GameResult& r) {
    pieces_ += r.Pieces;
    lines_ += r.Lines;
    topOuts_ += r.End == GameEnd::TopOut ? 1 : 0;
    for (std::int32_t n = 1; n <= 4; ++n) clears_[n] += r.Clears[n];
    if (json_) {
      out_ << (first_ ? "" : ",")
           << Json{{"game", r.Game},
                   {"end", GameEndName(r.End)},
                   {"pieces", r.Pieces},
                   {"lines", r.Lines},
                   {"clears", {r.Clears[1], r.Clears[2], r.Clears[3], r.Clears[4]}}}
                  .dump();
      first_ = false;
    } else {
      out_ << "game " << r.Game << ": " << r.Pieces << " pieces, " << r.Lines << " lines ("
           << Clears(r.Clears) << "), " << GameEndName(r.End) << "\n";
    }
  }

  void Finish(const PlayConfig& config, double seconds) {
    const double rate = seconds > 0 ? static_cast<double>(pieces_) / seconds : 0.0;
    if (json_) {
      const Json total{{"pieces", pieces_},
                       {"lines", lines_},
                       {"clears", {clears_[1], clears_[2], clears_[3], clears_[4]}},
                       {"topouts", topOuts_}};
      out_ << "],\"total\":" << total.dump() << ",\"seconds\":" << Json(seconds).dump()
           << ",\"pieces_per_second\":" << Json(rate).dump() << "}\n";
      return;
    }
    out_ << "total: " << config.Games << " games, " << pieces_ << " pieces, " << lines_ << " lines ("
         << Clears(clears_) << "), " << topOuts_ << " topouts\n";
    char speed[128];
    std::snprintf(speed, sizeof speed, "speed: %.0f pieces/s (%.3f s, %d threads)\n", rate, seconds,
                  config.Threads);
    out_ << speed;
  }

 private:
  std::ostream& out_;
  bool json_;
  bool first_ = true;
  std::int64_t pieces_ = 0;
  std::int64_t lines_ = 0;
  std::int32_t topOuts_ = 0;
  std::int32_t clears_[5] = {};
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
  config.Seed = ParseSeed(args.Seed);
  config.Games = args.Games;
  config.LookAhead = args.LookAhead;
  config.Garbage = args.Garbage;
  config.MaxPieces = args.MaxPieces;
  config.Threads =
      args.Threads != 0 ? args.Threads : static_cast<std::int32_t>(std::thread::hardware_concurrency());
  if (config.Threads < 1) config.Threads = 1;
  std::string error;
  std::vector<FileId> inputs;
  if (!args.Map.empty()) {
    if (!ReadMapFile(args.Map, config.Map, error, &inputs.emplace_back())) throw InputError{error};
  }
  if (!args.Trace.empty() && !CheckOutputPath(args.Trace, inputs, error)) throw InputError{error};

  // Everything is checked: only now is anything created, and the trace only appears whole.
  AtomicFile trace;
  if (!args.Trace.empty()) {
    if (!trace.Open(args.Trace, error)) throw InputError{error};
    std::setvbuf(trace.Stream(), nullptr, _IOFBF, 1 << 20);
  }

  SummaryWriter summary(out, config, args.Json);
  PlayProgress progress;
  const auto start = std::chrono::steady_clock::now();
  bool ok;
  {
    std::unique_ptr<ProgressLine> line;
    if (::isatty(STDERR_FILENO) == 1) {
      try {
        line = std::make_unique<ProgressLine>(progress, config.Games);
      } catch (const std::system_error&) {
        // No progress line then; the games still run.
      }
    }
    ok = PlayGames(
        config, trace.Stream(), [&summary](const GameResult& r) { summary.Game(r); }, progress, error);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (ok && !args.Trace.empty()) ok = trace.Commit(error);
  if (!ok) {
    out.flush();
    err << "zorvel-sim: " << error << "\n";
    return kExitFailure;
  }
  summary.Finish(config, seconds);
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

  for (CLI::App* command : {playCommand, evalCommand})
    for (CLI::Option* option : command->get_options())
      if (option->get_items_expected_max() > 0) option->check(NonEmpty());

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
  } catch (const std::bad_alloc&) {
    err << "zorvel-sim: out of memory\n";
    return kExitFailure;
  } catch (const std::system_error& e) {
    err << "zorvel-sim: " << e.code().message() << "\n";
    return kExitFailure;
  }
}

}  // namespace zorvel::sim
