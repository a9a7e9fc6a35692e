#include "tools/sim/sim_play.h"

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "ai/ai_driver.h"
#include "field/random.h"
#include "field/row_clearing.h"
#include "flow/play_step.h"
#include "flow/settings.h"

namespace zorvel::sim {
namespace {

inline constexpr std::int32_t kReadyFrames = 60;
inline constexpr std::int32_t kSimFallInterval =
    1;  // every piece spawns, lands, locks and clears in one frame

bool CopyFile(std::FILE* from, std::FILE* to) {
  if (std::fflush(from) != 0 || std::fseek(from, 0, SEEK_SET) != 0) return false;
  char chunk[1 << 16];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, from)) > 0)
    if (std::fwrite(chunk, 1, got, to) != got) return false;
  return std::ferror(from) == 0;
}

// Counts the pieces and, with a trace file, writes their lines.
struct GameSink {
  PlayProgress* Progress;
  std::FILE* File;  // null without a trace
  bool Failed = false;
  char Line[kTraceLineCapacity];
};

void Write(GameSink& sink, std::size_t length) {
  if (std::fwrite(sink.Line, 1, length, sink.File) != length) sink.Failed = true;
}

void CountAndWrite(void* context, const PieceRecord& record) {
  auto& sink = *static_cast<GameSink*>(context);
  sink.Progress->Pieces.fetch_add(1, std::memory_order_relaxed);
  if (sink.File != nullptr) Write(sink, FormatPieceLine(record, sink.Line));
}

}  // namespace

GameResult PlayGame(const PlayConfig& config, std::int32_t gameNumber, PieceSinkFn sink, void* context) {
  Game game{};
  GameSettings settings{kSimFallInterval, config.Garbage, config.LookAhead, 1};
  PanelRequests requests{};
  ResetGame(game, settings, requests, config.Map);
  game.Random = SeededRandom(GameSeed(config.Seed, gameNumber));
  for (std::int32_t frame = 0; frame < kReadyFrames; ++frame)
    PlayStep(game, settings, requests, AiPlacePiece);

  GameResult result;
  result.Game = gameNumber;
  PieceRecord record{};
  while (game.PieceCount < config.MaxPieces) {
    const std::int32_t before = game.PieceCount;
    PlayStep(game, settings, requests, AiPlacePiece);
    if (game.Phase == PlayPhase::GameOver) {
      result.End = GameEnd::TopOut;
      break;
    }
    if (game.Phase != PlayPhase::Spawn || game.PieceCount != before + 1) {
      std::fprintf(stderr, "zorvel-sim: game %d: a frame did not finish exactly one piece\n", gameNumber);
      std::abort();
    }
    const std::int32_t cleared = MarkedRowCount(game.Marks);  // the marks outlive the removal
    result.Lines += cleared;
    if (sink == nullptr) continue;
    CapturePieceRecord(game, gameNumber, cleared, record);
    sink(context, record);
  }
  result.Pieces = game.PieceCount;
  for (std::int32_t n = 1; n <= 4; ++n) result.Clears[n] = game.Clears.Counts[n];
  return result;
}

bool PlayGames(const PlayConfig& config, std::FILE* trace, std::vector<GameResult>& results,
               PlayProgress& progress, std::string& error) {
  results.assign(static_cast<std::size_t>(config.Games), GameResult{});
  const std::int32_t workers = std::max(1, std::min(config.Threads, config.Games));

  // Games are taken in order. With several workers each game's trace goes to a temporary file
  // that is copied out once every earlier game is out; a worker does not start a game more than
  // `window` games ahead of the oldest one still unwritten, so open buffers stay bounded.
  const bool ordered = trace != nullptr && workers > 1;
  const std::int32_t window = 2 * workers;
  std::mutex mutex;
  std::condition_variable changed;
  std::int32_t nextGame = 1;
  std::int32_t nextToWrite = 1;
  std::vector<std::FILE*> finished(static_cast<std::size_t>(config.Games) + 1, nullptr);
  bool failed = false;

  auto fail = [&](const std::string& message) {
    if (!failed) error = message;
    failed = true;
    changed.notify_all();
  };

  auto work = [&]() {
    for (;;) {
      std::int32_t gameNumber;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] {
          return failed || nextGame > config.Games || !ordered || nextGame < nextToWrite + window;
        });
        if (failed || nextGame > config.Games) return;
        gameNumber = nextGame++;
      }
      GameSink sink{};
      sink.Progress = &progress;
      if (trace != nullptr) {
        sink.File = ordered ? std::tmpfile() : trace;
        if (sink.File == nullptr) {
          const std::string reason = std::strerror(errno);
          std::lock_guard lock(mutex);
          fail("cannot make a temporary trace buffer: " + reason);
          return;
        }
      }
      const GameResult result = PlayGame(config, gameNumber, CountAndWrite, &sink);
      if (sink.File != nullptr) Write(sink, FormatEndLine(result, sink.Line));
      progress.Games.fetch_add(1, std::memory_order_relaxed);

      std::lock_guard lock(mutex);
      results[static_cast<std::size_t>(gameNumber - 1)] = result;
      if (!ordered) {
        if (sink.Failed) fail(std::string("cannot write the trace: ") + std::strerror(errno));
      } else {
        if (sink.Failed) fail(std::string("cannot write a temporary trace buffer: ") + std::strerror(errno));
        finished[static_cast<std::size_t>(gameNumber)] = sink.File;
        while (nextToWrite <= config.Games && finished[static_cast<std::size_t>(nextToWrite)] != nullptr) {
          std::FILE*& buffer = finished[static_cast<std::size_t>(nextToWrite)];
          if (!failed && !CopyFile(buffer, trace))
            fail(std::string("cannot write the trace: ") + std::strerror(errno));
          std::fclose(buffer);
          buffer = nullptr;
          ++nextToWrite;
        }
      }
      changed.notify_all();
    }
  };

  if (workers == 1) {
    work();
  } else {
    std::vector<std::thread> threads;
    for (std::int32_t t = 0; t < workers; ++t) threads.emplace_back(work);
    for (std::thread& thread : threads) thread.join();
  }
  for (std::FILE* buffer : finished)
    if (buffer != nullptr) std::fclose(buffer);
  if (!failed && trace != nullptr && std::fflush(trace) != 0) {
    failed = true;
    error = std::string("cannot write the trace: ") + std::strerror(errno);
  }
  return !failed;
}

}  // namespace zorvel::sim
