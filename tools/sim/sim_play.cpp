#include "tools/sim/sim_play.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <nlohmann/json.hpp>
#include <system_error>
#include <thread>

#include "ai/ai_driver.h"
#include "editor/map_file.h"
#include "field/random.h"
#include "field/row_clearing.h"
#include "files/safe_file.h"
#include "flow/play_step.h"
#include "flow/settings.h"
#include "tools/sim/sim_run.h"
#include "tools/sim/sim_summary.h"
#include "tools/sim/sim_weights.h"

namespace zorvel::sim {
namespace {

inline constexpr std::int32_t kReadyFrames = 60;
inline constexpr std::int32_t kSimFallInterval =
    1;  // every piece spawns, lands, locks and clears in one frame

bool CopyFile(std::FILE* from, RecordWriter& to) {
  if (std::fflush(from) != 0 || std::fseek(from, 0, SEEK_SET) != 0) return false;
  char chunk[1 << 16];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, from)) > 0)
    if (!to.Write(chunk, got)) return false;
  return std::ferror(from) == 0;
}

// Writes a game's lines into the trace or its buffer, keeping the first failure.
struct GameSink {
  RecordWriter* Out;
  bool Failed = false;
  int Code = 0;  // errno of the failed write
};

void WriteLine(void* context, const char* line, std::size_t length) {
  auto& sink = *static_cast<GameSink*>(context);
  if (!sink.Failed && !sink.Out->Write(line, length)) {
    sink.Failed = true;
    sink.Code = errno;
  }
}

}  // namespace

GameResult PlayGame(const PlayConfig& config, std::int32_t gameNumber, LineSink sink,
                    PlayProgress* progress) {
  Game game{};
  GameSettings settings{kSimFallInterval, config.Garbage, config.LookAhead, 1};
  PanelRequests requests{};
  ResetGame(game, settings, requests, config.Map);
  game.Random = SeededRandom(GameSeed(config.Seed, gameNumber));
  GameRecorder recorder{};
  recorder.Sink = sink;
  RecordGameStart(recorder, game, gameNumber, config.Seed, config.Map);
  const auto place = [&config](Game& played) { AiPlacePiece(played, config.Weights); };
  for (std::int32_t frame = 0; frame < kReadyFrames; ++frame) PlayStep(game, settings, requests, place);

  GameEnd end = GameEnd::MaxPieces;
  while (game.PieceCount < config.MaxPieces) {
    const std::int32_t before = game.PieceCount;
    PlayStep(game, settings, requests, place);
    if (game.Phase == PlayPhase::GameOver) {
      end = GameEnd::TopOut;
      break;
    }
    if (game.Phase != PlayPhase::Spawn || game.PieceCount != before + 1) {
      std::fprintf(stderr, "zorvel-sim: game %d: a frame did not finish exactly one piece\n", gameNumber);
      std::abort();
    }
    RecordAfterStep(recorder, game);
    if (progress != nullptr) progress->Pieces.fetch_add(1, std::memory_order_relaxed);
  }
  return RecordGameEnd(recorder, game, end);
}

std::int32_t ShardGameCount(const PlayConfig& config) {
  if (config.ShardIndex > config.Games) return 0;
  return (config.Games - config.ShardIndex) / config.ShardCount + 1;
}

std::int32_t ShardGame(const PlayConfig& config, std::int32_t index) {
  return config.ShardIndex + index * config.ShardCount;
}

std::int32_t ShardWorkers(const PlayConfig& config) {
  return std::clamp(config.Threads, 1, std::max(ShardGameCount(config), 1));
}

bool PlayGames(const PlayConfig& config, RecordWriter* trace, const ResultFn& onResult,
               PlayProgress& progress, std::string& error) {
  // Games are counted by their place in the shard, from 1, and played as the run's game number.
  const std::int64_t games = ShardGameCount(config);
  if (games == 0) return true;
  const std::int32_t workers = ShardWorkers(config);

  // Games are taken in order, and no worker starts a game more than `window` games ahead of the
  // oldest one not yet handed out, so what waits for its turn (results and, with several
  // workers and a trace, each game's trace in a temporary file) stays bounded however many
  // games run.
  const std::int64_t window = 2 * static_cast<std::int64_t>(workers);
  const bool buffered = trace != nullptr && workers > 1;
  struct Slot {
    bool Done = false;
    GameResult Result;
    std::FILE* Buffer = nullptr;
  };
  std::vector<Slot> slots(static_cast<std::size_t>(window));
  std::mutex mutex;
  std::condition_variable changed;
  std::int64_t nextGame = 1;
  std::int64_t nextOut = 1;
  bool failed = false;

  // Called with the mutex held.
  auto fail = [&](const std::string& message) {
    if (!failed) error = message;
    failed = true;
    changed.notify_all();
  };
  auto reason = [](const char* what, int code) { return std::string(what) + std::strerror(code); };

  auto work = [&]() {
    try {
      for (;;) {
        std::int64_t number;
        {
          std::unique_lock lock(mutex);
          changed.wait(lock, [&] { return failed || nextGame > games || nextGame < nextOut + window; });
          if (failed || nextGame > games) return;
          number = nextGame++;
        }
        GameSink sink{};
        std::FILE* buffer = nullptr;
        if (buffered) {
          buffer = std::tmpfile();
          if (buffer == nullptr) {
            const int code = errno;
            std::lock_guard lock(mutex);
            fail(reason("cannot make a temporary trace buffer: ", code));
            return;
          }
        }
        RecordWriter bufferWriter(buffer, false);
        sink.Out = buffered ? &bufferWriter : trace;
        const LineSink lines = sink.Out != nullptr ? LineSink{WriteLine, &sink} : LineSink{};
        const GameResult result =
            PlayGame(config, ShardGame(config, static_cast<std::int32_t>(number - 1)), lines, &progress);
        progress.Games.fetch_add(1, std::memory_order_relaxed);

        std::lock_guard lock(mutex);
        slots[static_cast<std::size_t>((number - 1) % window)] = Slot{true, result, buffer};
        if (sink.Failed) {
          fail(reason(buffered ? "cannot write a temporary trace buffer: " : "cannot write the trace: ",
                      sink.Code));
        }
        for (;;) {
          Slot& slot = slots[static_cast<std::size_t>((nextOut - 1) % window)];
          if (nextOut > games || !slot.Done) break;
          if (slot.Buffer != nullptr) {
            if (!failed && !CopyFile(slot.Buffer, *trace)) fail(reason("cannot write the trace: ", errno));
            std::fclose(slot.Buffer);
          }
          if (!failed) onResult(slot.Result);
          slot = Slot{};
          ++nextOut;
        }
        changed.notify_all();
      }
    } catch (const std::bad_alloc&) {
      std::lock_guard lock(mutex);
      fail("out of memory");
    } catch (const std::exception& e) {
      std::lock_guard lock(mutex);
      fail(e.what());
    }
  };

  if (workers == 1) {
    work();
  } else {
    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(workers));
    for (std::int32_t t = 0; t < workers; ++t) {
      try {
        threads.emplace_back(work);
      } catch (const std::system_error& e) {
        std::lock_guard lock(mutex);
        fail(std::string("cannot start a thread: ") + e.code().message());
        break;
      }
    }
    for (std::thread& thread : threads) thread.join();
  }
  for (Slot& slot : slots)
    if (slot.Buffer != nullptr) std::fclose(slot.Buffer);
  return !failed;
}

namespace {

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

}  // namespace

void AddPlayCommand(CLI::App& command, PlayArgs& args) {
  command.description(
      "Play games with the AI on the real game rules, one piece per frame, and print a summary.");
  AddRunOptions(command, args.Run);
  AddNumberOption(command, "--lookahead", args.LookAhead, kLookAheadRange,
                  "AI look-ahead, " + RangeText(kLookAheadRange));
  AddNumberOption(command, "--garbage", args.Garbage, kGarbageIntervalRange,
                  "Garbage interval in pieces, " + RangeText(kGarbageIntervalRange) + "; " +
                      std::to_string(kGarbageOff) + " is none");
  command.add_option("--map", args.Map, "Starting layout: a map file (.zvl)");
  command.add_option("--weights", args.Weights, kWeightsHelp);
  command.add_option(
      "--trace", args.Trace,
      "Write game records as JSON Lines: a line stating the run, then for every game its start "
      "line, one line per placed piece and its end line; gzip-compressed when the name ends in .gz");
  command.add_flag("--json", args.Json, "Print the summary as one JSON object");
}

int RunPlay(const PlayArgs& args, std::ostream& out, std::ostream& err) {
  PlayConfig config = RunConfig(args.Run);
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
  RecordFile trace;
  if (!args.Trace.empty() && !trace.Open(args.Trace, error)) throw InputError{error};
  if (!args.Trace.empty() && !WriteRunLine(trace.Writer(), config)) {
    err << "zorvel-sim: cannot write " << args.Trace << ": " << std::strerror(errno) << "\n";
    return kExitFailure;
  }

  nlohmann::ordered_json head{
      {"seed", config.Seed},       {"games", config.Games},          {"lookahead", config.LookAhead},
      {"garbage", config.Garbage}, {"max_pieces", config.MaxPieces}, {"threads", config.Threads}};
  if (config.ShardCount > 1) head["shard"] = args.Run.Shard;
  SummaryWriter summary(out, args.Json, head);
  PlayProgress progress;
  const auto start = std::chrono::steady_clock::now();
  const double cpuStart = ProcessCpuSeconds();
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
  const double cpuSeconds = ProcessCpuSeconds() - cpuStart;
  if (ok && !args.Trace.empty()) ok = trace.Commit(error);
  if (!ok) {
    out.flush();
    err << "zorvel-sim: " << error << "\n";
    return kExitFailure;
  }
  const RunSpeed speed{seconds, cpuSeconds, ShardWorkers(config)};
  summary.Finish(&speed);
  if (!out.flush()) {
    err << "zorvel-sim: cannot write the results: " << std::strerror(errno) << "\n";
    return kExitFailure;
  }
  return 0;
}

}  // namespace zorvel::sim
