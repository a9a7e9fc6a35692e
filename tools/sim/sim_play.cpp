#include "tools/sim/sim_play.h"

#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "field/piece_queue.h"
#include "field/random.h"
#include "field/row_clearing.h"
#include "flow/play_step.h"
#include "flow/settings.h"

namespace zorvel::sim {
namespace {

inline constexpr std::int32_t kReadyFrames = 60;
inline constexpr std::int32_t kSimFallInterval =
    1;  // every piece spawns, lands, locks and clears in one frame

// Appends to a fixed line buffer; the capacity covers the longest possible line.
class LineWriter {
 public:
  explicit LineWriter(char (&buffer)[kTraceLineCapacity]) : buffer_(buffer) {}
  LineWriter& Text(const char* text) {
    const std::size_t length = std::strlen(text);
    std::memcpy(buffer_ + size_, text, length);
    size_ += length;
    return *this;
  }
  LineWriter& Int(std::int64_t value) {
    size_ = static_cast<std::size_t>(std::to_chars(buffer_ + size_, buffer_ + kTraceLineCapacity, value).ptr -
                                     buffer_);
    return *this;
  }
  LineWriter& Letter(std::int32_t kind) {
    const char quoted[] = {'"', PieceLetter(kind), '"', '\0'};
    return Text(quoted);
  }
  std::size_t Size() const { return size_; }

 private:
  char* buffer_;
  std::size_t size_ = 0;
};

// The gap column of a freshly raised garbage row: its one empty cell.
std::int32_t GarbageGap(const Playfield& field) {
  for (std::int32_t c = 1; c <= kColumns; ++c)
    if (field.Cells[c][1] == kEmptyCell) return c;
  return 0;
}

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

const char* GameEndName(GameEnd end) {
  return end == GameEnd::TopOut ? "topout" : "max-pieces";
}

std::uint64_t GameSeed(std::uint64_t seed, std::int32_t game) {
  return MixSeed(seed, static_cast<std::uint64_t>(game));
}

GameResult PlayGame(const PlayConfig& config, std::int32_t gameNumber, PieceSinkFn sink, void* context) {
  Game game{};
  GameSettings settings{kSimFallInterval, config.Garbage, config.LookAhead, 1};
  PanelRequests requests{};
  AppState appState = AppState::Playing;
  ResetGame(game, settings, requests, config.Map);
  game.Random = SeededRandom(GameSeed(config.Seed, gameNumber));
  for (std::int32_t frame = 0; frame < kReadyFrames; ++frame) PlayStep(game, appState, settings, requests);

  GameResult result;
  result.Game = gameNumber;
  PieceRecord record{};
  record.Game = gameNumber;
  while (game.PieceCount < config.MaxPieces) {
    const std::int32_t before = game.PieceCount;
    PlayStep(game, appState, settings, requests);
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
    record.Piece = game.PieceCount;
    record.Kind = game.Piece.Kind;
    // The queue moves only at a spawn, so it still holds what the AI saw.
    record.Next[0] = game.Queue.Slots[1];
    record.Next[1] = KindAfterNext(game.Queue);
    record.Rotation = game.Piece.Rotation;
    record.Column = game.Piece.Column;
    record.Row = game.Piece.Row;
    record.Cleared = cleared;
    const std::int32_t interval = game.InForce.GarbageInterval;
    const bool raised = interval < kGarbageOff && game.PieceCount % interval == 0;
    record.GarbageGap = raised ? GarbageGap(game.Field) : 0;
    record.Board = game.Field;
    sink(context, record);
  }
  result.Pieces = game.PieceCount;
  for (std::int32_t n = 1; n <= 4; ++n) result.Clears[n] = game.Clears.Counts[n];
  return result;
}

std::size_t FormatPieceLine(const PieceRecord& record, char (&buffer)[kTraceLineCapacity]) {
  LineWriter line(buffer);
  line.Text("{\"game\":").Int(record.Game).Text(",\"piece\":").Int(record.Piece);
  line.Text(",\"kind\":").Letter(record.Kind);
  line.Text(",\"next\":[").Letter(record.Next[0]).Text(",").Letter(record.Next[1]).Text("]");
  line.Text(",\"rotation\":").Int(record.Rotation).Text(",\"column\":").Int(record.Column);
  line.Text(",\"row\":").Int(record.Row).Text(",\"cleared\":").Int(record.Cleared).Text(",\"garbage\":");
  if (record.GarbageGap == 0) {
    line.Text("null");
  } else {
    line.Int(record.GarbageGap);
  }
  line.Text(",\"board\":[");
  for (std::int32_t r = 1; r <= kRows; ++r) {
    line.Text(r == 1 ? "[" : ",[");
    for (std::int32_t c = 1; c <= kColumns; ++c) {
      if (c > 1) line.Text(",");
      line.Int(record.Board.Cells[c][r]);
    }
    line.Text("]");
  }
  line.Text("]}\n");
  return line.Size();
}

std::size_t FormatEndLine(const GameResult& result, char (&buffer)[kTraceLineCapacity]) {
  LineWriter line(buffer);
  line.Text("{\"game\":").Int(result.Game).Text(",\"end\":\"").Text(GameEndName(result.End));
  line.Text("\",\"pieces\":").Int(result.Pieces).Text(",\"clears\":[");
  for (std::int32_t n = 1; n <= 4; ++n) {
    if (n > 1) line.Text(",");
    line.Int(result.Clears[n]);
  }
  line.Text("]}\n");
  return line.Size();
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
