/*
 * Plays seeded games with the AI under the real frame-step rules, optionally writing a JSON Lines
 * trace or resuming one cut short, and prints a summary. RunPlay checks every input first, then
 * opens the trace through TraceOutput, which copies the kept games of an earlier trace when
 * resuming. PlayGames hands out game places in order to workers and passes each result on in game
 * order through a window of slots. PlayGame runs one game, one piece per frame, and sends its
 * record lines to a LineSink. The shard helpers map a place in the shard to the run's game number,
 * and StopOnSignals lets SIGINT or SIGTERM stop the handing-out of games.
 */
#include "tools/sim/sim_play.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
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
#include "tools/sim/sim_options.h"
#include "tools/sim/sim_run.h"
#include "tools/sim/sim_summary.h"
#include "tools/sim/sim_weights.h"

namespace zorvel::sim {
namespace {

inline constexpr std::int32_t kSimFallInterval =
    1;  // every piece spawns, lands, locks and clears in one frame

// The game wrote the temporary file through this same FILE, so it is flushed and rewound before
// reading. Any read or write error gives false.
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

// After the first failed write, later lines are dropped, so the errno kept is that of the first
// failure.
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
  // The random source is seeded after ResetGame from the run seed and the game number. Game g is
  // therefore the same game whichever worker or shard plays it.
  game.Random = SeededRandom(GameSeed(config.Seed, gameNumber));
  GameRecorder recorder{};
  recorder.Sink = sink;
  RecordGameStart(recorder, game, gameNumber, config.Seed, config.Map);
  const auto place = [&config](Game& played) { AiPlacePiece(played, config.Weights); };
  // The ready frames play out before the piece loop and are not recorded.
  for (std::int32_t frame = 0; frame < kReadyFrames; ++frame) PlayStep(game, settings, requests, place);

  GameEnd end = GameEnd::MaxPieces;
  while (game.PieceCount < config.MaxPieces) {
    const std::int32_t before = game.PieceCount;
    PlayStep(game, settings, requests, place);
    if (game.Phase == PlayPhase::GameOver) {
      end = GameEnd::TopOut;
      break;
    }
    // Every frame must end back at Spawn with exactly one more piece; anything else would break
    // the one-record-per-piece trace, so the process aborts.
    if (game.Phase != PlayPhase::Spawn || game.PieceCount != before + 1) {
      std::fprintf(stderr, "zorvel-sim: game %d: a frame did not finish exactly one piece\n", gameNumber);
      std::abort();
    }
    RecordAfterStep(recorder, game);
    // Relaxed ordering is enough here, because the counter is only read for display.
    if (progress != nullptr) progress->Pieces.fetch_add(1, std::memory_order_relaxed);
  }
  return RecordGameEnd(recorder, game, end);
}

std::int32_t ShardGameCount(const PlayConfig& config) {
  // Shard K of N holds games K, K+N, ... up to Games. With 10 games, shard 3/4 holds games 3 and
  // 7: (10-3)/4+1 = 2. A shard index above Games holds none.
  if (config.ShardIndex > config.Games) return 0;
  return (config.Games - config.ShardIndex) / config.ShardCount + 1;
}

std::int32_t ShardGame(const PlayConfig& config, std::int32_t index) {
  // index counts from 0, so index 1 of shard 3/4 is game 7.
  return config.ShardIndex + index * config.ShardCount;
}

std::int32_t ShardWorkers(const PlayConfig& config) {
  // Never more workers than games in the shard, and at least one even when the shard is empty.
  return std::clamp(config.Threads, 1, std::max(ShardGameCount(config), 1));
}

namespace {

// The signal handler writes it and StopOnSignals resets it. It is atomic so that the handler and
// the worker threads can share it.
std::atomic<int> stopSignal{0};

extern "C" void OnStopSignal(int signal) {
  stopSignal.store(signal, std::memory_order_relaxed);
}

constexpr int kStopSignals[] = {SIGINT, SIGTERM};
struct sigaction earlierActions[std::size(kStopSignals)];

}  // namespace

StopOnSignals::StopOnSignals() {
  stopSignal.store(0);
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;  // the second signal is not caught
  // The earlier actions are saved so that the destructor can put them back.
  for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
    ::sigaction(kStopSignals[i], &action, &earlierActions[i]);
}

StopOnSignals::~StopOnSignals() {
  for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
    ::sigaction(kStopSignals[i], &earlierActions[i], nullptr);
}

int StopSignal() {
  return stopSignal.load(std::memory_order_relaxed);
}

const char* SignalName(int signal) {
  return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "a signal";
}

// With no path there is no trace. Otherwise the output and its run line come first. When resuming,
// each earlier game is checked against this run, copied over, and its result kept in kept_ for the
// summary.
bool TraceOutput::Open(const std::string& path, const PlayConfig& config, bool resume, std::string& error) {
  path_ = path;
  kept_.clear();
  if (path.empty()) return true;
  RecordGameReader earlier(RecordGameReader::Mode::Strict, true);
  struct stat st {};
  // --resume with no existing file starts a fresh trace.
  const bool resuming = resume && ::stat(path.c_str(), &st) == 0;
  // The earlier trace is opened before the output at the same path.
  if (resuming && !earlier.Open(path, error)) throw InputError{error};
  if (!file_.Open(path, error)) throw InputError{error};
  if (!WriteRunLine(file_.Writer(), config)) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  if (!resuming) return true;

  const RunRecord run = RunOf(config);
  // The shard index is compared on top of RunDifference, so a trace of shard 1/4 cannot be resumed
  // as shard 2/4.
  const auto checkRun = [&] {
    if (!earlier.Run().has_value()) throw InputError{"cannot resume " + path + ": it states no run"};
    std::string difference = RunDifference(*earlier.Run(), run);
    if (difference.empty() && earlier.Run()->ShardIndex != run.ShardIndex)
      difference =
          "shard " + std::to_string(earlier.Run()->ShardIndex) + " and " + std::to_string(run.ShardIndex);
    if (!difference.empty())
      throw InputError{"cannot resume " + path + ": it is the trace of another run (" + difference + ")"};
  };
  RecordGame game;
  while (earlier.Next(game)) {
    checkRun();
    const std::int64_t index = static_cast<std::int64_t>(kept_.size());
    // The kept games must be exactly this shard's first games in order: kept game i must be
    // ShardGame(i), and no more than the shard holds.
    if (index >= ShardGameCount(config) || game.Game != ShardGame(config, static_cast<std::int32_t>(index)))
      throw InputError{"cannot resume " + path + ": game " + std::to_string(game.Game) +
                       " is not this run's next"};
    if (game.Start.has_value()) {
      // ours is the earlier start with this run's seed and map and a fresh starting point put in.
      // StartDifference then reports where the earlier game's seed, map or starting point differ
      // from what this run writes.
      StartRecord ours = *game.Start;
      ours.Seed = config.Seed;
      ours.Map = config.Map;
      // This run's games start afresh.
      ours.FromGame = 0;
      ours.FromPiece = 0;
      ours.From = ContinuedPosition{};
      const std::string difference = StartDifference(*game.Start, ours);
      if (!difference.empty())
        throw InputError{"cannot resume " + path + ": game " + std::to_string(game.Game) + ": " + difference};
    }
    for (const std::string& line : game.Lines) {
      if (!file_.Writer().Write(line) || !file_.Writer().Write("\n")) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
      }
    }
    kept_.push_back(game.Result);
  }
  // A trace cut short keeps its complete games; anything else wrong in it is bad input.
  if (!earlier.Error().empty() && !earlier.Truncated()) throw InputError{earlier.Error()};
  // Checked again after the loop, so a run line with no complete game after it must still match
  // this run.
  if (earlier.Run().has_value()) checkRun();
  return true;
}

bool PlayGames(const PlayConfig& config, RecordWriter* trace, const ResultFn& onResult,
               PlayProgress& progress, std::string& error, std::int64_t first, std::int64_t end) {
  // Games are counted by their place in the shard, from 1, and played as the run's game number.
  const std::int64_t games =
      end < 0 ? ShardGameCount(config) : std::min<std::int64_t>(end, ShardGameCount(config));
  if (games <= first) return true;
  const std::int32_t workers = ShardWorkers(config);

  // Games are taken in order, and no worker starts a game more than `window` games ahead of the
  // oldest one not yet handed out, so what waits for its turn (results and, with several
  // workers and a trace, each game's trace in a temporary file) stays bounded however many
  // games run.
  const std::int64_t window = 2 * static_cast<std::int64_t>(workers);
  // A single worker writes straight to the trace in order. Several workers buffer each game in a
  // temporary file that is copied out in order.
  const bool buffered = trace != nullptr && workers > 1;
  struct Slot {
    bool Done = false;
    GameResult Result;
    std::FILE* Buffer = nullptr;
  };
  std::vector<Slot> slots(static_cast<std::size_t>(window));
  std::mutex mutex;
  std::condition_variable changed;
  // nextGame is the next place to hand out and nextOut the next one whose result is passed on;
  // both count from 1 within the shard.
  std::int64_t nextGame = first + 1;
  std::int64_t nextOut = first + 1;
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
          changed.wait(lock, [&] {
            // Waits until a place inside the window can start, or until there is nothing left to
            // do. With 2 workers the window is 4, so with nextOut at 3, places up to 6 may start.
            return failed || nextGame > games || nextGame < nextOut + window || StopSignal() != 0;
          });
          if (failed || nextGame > games || StopSignal() != 0) return;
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
        // Place p uses slot (p-1) % window. The window bound keeps two pending places from sharing
        // a slot.
        slots[static_cast<std::size_t>((number - 1) % window)] = Slot{true, result, buffer};
        if (sink.Failed) {
          fail(reason(buffered ? "cannot write a temporary trace buffer: " : "cannot write the trace: ",
                      sink.Code));
        }
        // The worker that finishes a game passes on every consecutive done slot from nextOut.
        // Results and buffers therefore go out in game order, whichever thread played them.
        for (;;) {
          Slot& slot = slots[static_cast<std::size_t>((nextOut - 1) % window)];
          if (nextOut > games || !slot.Done) break;
          if (slot.Buffer != nullptr) {
            // After a failure, buffers are still closed but are neither copied nor reported.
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

  // A single worker runs on the calling thread.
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
        // Threads already started keep running until the failure stops them taking new games, and
        // are joined below.
        break;
      }
    }
    for (std::thread& thread : threads) thread.join();
  }
  // Buffers still sitting in slots after a failure or a stop are closed here.
  for (Slot& slot : slots)
    if (slot.Buffer != nullptr) std::fclose(slot.Buffer);
  return !failed;
}

namespace {

// Shows games and pieces done on stderr while the games run; only used on a terminal.
class ProgressLine {
 public:
  // Redraws every 250 ms, or at once when woken at the end. It keeps a reference to progress, so
  // progress must outlive it.
  ProgressLine(const PlayProgress& progress, std::int32_t games) {
    thread_ = std::thread([this, &progress, games] {
      std::unique_lock lock(mutex_);
      while (!done_) {
        std::fprintf(stderr, "\r%d/%d games, %lld pieces ", progress.Games.load(), games,
                     static_cast<long long>(progress.Pieces.load()));
        std::fflush(stderr);
        wake_.wait_for(lock, std::chrono::milliseconds(250));
      }
      // "\r\033[K" returns to the start of the line and erases it, leaving no progress text
      // behind.
      std::fprintf(stderr, "\r\033[K");
      std::fflush(stderr);
    });
  }
  ~ProgressLine() {
    {
      // done_ is set under the mutex, so the thread cannot miss the wake between its check and its
      // wait.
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
  command
      .add_flag("--resume", args.Resume,
                "Continue the run whose trace a signal stopped: keep the complete games in --trace and "
                "play the rest, giving the trace an uninterrupted run writes")
      ->needs(command.get_option("--trace"));
  command.add_flag("--json", args.Json, "Print the summary as one JSON object");
}

int RunPlay(const PlayArgs& args, std::ostream& out, std::ostream& err) {
  PlayConfig config = RunConfig(args.Run);
  config.LookAhead = args.LookAhead;
  config.Garbage = args.Garbage;
  std::string error;
  std::vector<FileId> inputs;
  if (!args.Map.empty()) {
    // The map's file id goes into inputs, so the trace path can be checked against it.
    if (!ReadMapFile(args.Map, config.Map, error, &inputs.emplace_back())) throw InputError{error};
  }
  config.Weights = WeightsOption(args.Weights, inputs);
  if (!args.Trace.empty() && !CheckOutputPath(args.Trace, inputs, error)) throw InputError{error};

  // Everything is checked: only now is anything created, and the trace only appears whole.
  TraceOutput trace;
  if (!trace.Open(args.Trace, config, args.Resume, error)) {
    err << "zorvel-sim: " << error << "\n";
    return kExitFailure;
  }

  nlohmann::ordered_json head{
      {"seed", config.Seed},       {"games", config.Games},          {"lookahead", config.LookAhead},
      {"garbage", config.Garbage}, {"max_pieces", config.MaxPieces}, {"threads", config.Threads}};
  if (config.ShardCount > 1) head["shard"] = args.Run.Shard;
  SummaryWriter summary(out, args.Json, head);
  // Kept games from a resumed trace enter the summary first; PlayGames then starts after them.
  for (const GameResult& r : trace.Kept()) summary.Game(r);
  PlayProgress progress;
  progress.Games = static_cast<std::int32_t>(trace.Kept().size());
  // The signal handlers are in place only while games run, and are put back when stopOnSignals
  // goes out of scope.
  const StopOnSignals stopOnSignals;
  const auto start = std::chrono::steady_clock::now();
  const double cpuStart = ProcessCpuSeconds();
  bool ok;
  {
    // The progress line lives in this block, so its thread stops and clears the line before the
    // summary is printed.
    std::unique_ptr<ProgressLine> line;
    if (::isatty(STDERR_FILENO) == 1) {
      try {
        line = std::make_unique<ProgressLine>(progress, ShardGameCount(config));
      } catch (const std::system_error&) {
        // No progress line then; the games still run.
      }
    }
    ok = PlayGames(
        config, trace.Writer(), [&summary](const GameResult& r) { summary.Game(r); }, progress, error,
        static_cast<std::int64_t>(trace.Kept().size()));
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double cpuSeconds = ProcessCpuSeconds() - cpuStart;
  // The trace is committed only when the games succeeded. A stop by signal still commits, keeping
  // the complete games for --resume.
  if (ok) ok = trace.Commit(error);
  if (!ok) {
    // Summary text already written to out goes first, before the error line.
    out.flush();
    err << "zorvel-sim: " << error << "\n";
    return kExitFailure;
  }
  const int stoppedBy = StopSignal();
  const RunSpeed speed{seconds, cpuSeconds, ShardWorkers(config)};
  summary.Finish(&speed, stoppedBy != 0 ? SignalName(stoppedBy) : nullptr);
  if (!out.flush()) {
    err << "zorvel-sim: cannot write the results: " << std::strerror(errno) << "\n";
    return kExitFailure;
  }
  if (stoppedBy == 0) return 0;
  // This count includes the kept games, since the counter started at the kept count.
  const std::int32_t done = progress.Games.load();
  err << "zorvel-sim: stopped by " << SignalName(stoppedBy) << " after " << done << " of "
      << ShardGameCount(config) << " games"
      << (args.Trace.empty()
              ? std::string()
              : "; " + args.Trace + " holds them, and the same command with --resume plays the rest")
      << "\n";
  return kExitStopped;
}

}  // namespace zorvel::sim
