/*
 * Formats trace lines into the recorder's fixed Line buffer and appends them to its AppendFile.
 * RecordGameStart resets the per-game counters and writes a start line. RecordAfterStep, run after
 * each play step, writes a change line when the garbage interval or look-ahead differs from what
 * was last written, and a piece line once for each newly spawned piece. RecordGameEnd writes the
 * end line and syncs. The cleared-line count is kept even when File is null, so ResultOf can
 * report it to the results file when no record is written.
 */
#include "app/game_recorder.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "field/row_clearing.h"

namespace zorvel {
namespace {

// snprintf onto the end of a line buffer; the buffer holds the longest line these write.
class Appender {
 public:
  explicit Appender(char (&buffer)[kTraceLineCapacity]) : buffer_(buffer) {}
  template <class... Args>
  Appender& Put(const char* format, Args... args) {
    int n = 0;
    // With no arguments the text goes through "%s", so a '%' in plain text is printed as it is.
    if constexpr (sizeof...(Args) == 0) {  // plain text: never read as a format
      n = std::snprintf(buffer_ + size_, kTraceLineCapacity - size_, "%s", format);
    } else {
      n = std::snprintf(buffer_ + size_, kTraceLineCapacity - size_, format, args...);
    }
    // On truncation snprintf returns the length it wanted, so size_ is held at capacity minus one;
    // without that the next Put would start past the buffer.
    if (n > 0) size_ = std::min(kTraceLineCapacity - 1, size_ + static_cast<std::size_t>(n));
    return *this;
  }
  std::size_t Size() const { return size_; }

 private:
  char* buffer_;
  std::size_t size_ = 0;
};

void Write(GameRecorder& recorder, std::size_t length) {
  if (recorder.File != nullptr) recorder.File->Append(recorder.Line, length);
}

}  // namespace

std::size_t FormatStartLine(std::int32_t gameNumber, std::uint64_t seed, const ValuesInForce& settings,
                            const EditMap& map, char (&buffer)[kTraceLineCapacity]) {
  Appender line(buffer);
  line.Put("{\"game\":%d,\"seed\":%" PRIu64 ",\"speed\":%d,\"garbage\":%d,\"lookahead\":%d,\"map\":[",
           gameNumber, seed, settings.FallInterval, settings.GarbageInterval, settings.LookAhead);
  // Rows and columns are numbered from 1 and Cells is indexed column first, so each inner array
  // written is one row.
  for (std::int32_t r = 1; r <= kEditMapRows; ++r) {
    line.Put(r == 1 ? "[" : ",[");
    for (std::int32_t c = 1; c <= kColumns; ++c) line.Put(c == 1 ? "%d" : ",%d", map.Cells[c][r]);
    line.Put("]");
  }
  line.Put("]}\n");
  return line.Size();
}

std::size_t FormatChangeLine(std::int32_t gameNumber, std::int32_t piece, std::int32_t garbage,
                             std::int32_t lookAhead, char (&buffer)[kTraceLineCapacity]) {
  return Appender(buffer)
      .Put("{\"game\":%d,\"change\":%d,\"garbage\":%d,\"lookahead\":%d}\n", gameNumber, piece, garbage,
           lookAhead)
      .Size();
}

std::size_t FormatResultLine(const GameResult& result, std::uint64_t seed, const ValuesInForce& settings,
                             char (&buffer)[kTraceLineCapacity]) {
  // The end line with more fields: whatever reads end lines reads these.
  std::size_t length = FormatEndLine(result, buffer);
  // Relies on FormatEndLine ending in "}\n": "...[5,1,0,0]}\n" becomes "...[5,1,0,0]", and the
  // tail adds the fields, the closing brace and the newline.
  length -= 2;  // "}\n"
  char tail[160];
  const int n = std::snprintf(tail, sizeof tail,
                              ",\"seed\":%" PRIu64 ",\"speed\":%d,\"garbage\":%d,\"lookahead\":%d}\n", seed,
                              settings.FallInterval, settings.GarbageInterval, settings.LookAhead);
  // n + 1 bytes copy the terminating zero too.
  std::memcpy(buffer + length, tail, static_cast<std::size_t>(n) + 1);
  return length + static_cast<std::size_t>(n);
}

GameResult ResultOf(const Game& game, std::int32_t gameNumber, std::int32_t lines, GameEnd end) {
  GameResult result;
  result.Game = gameNumber;
  result.Pieces = game.PieceCount;
  result.Lines = lines;
  // Clears[n] counts pieces that cleared n rows at once, for n from 1 to 4.
  for (std::int32_t n = 1; n <= 4; ++n) result.Clears[n] = game.Clears.Counts[n];
  result.End = end;
  return result;
}

void RecordGameStart(GameRecorder& recorder, const Game& game, std::int32_t gameNumber, std::uint64_t seed,
                     const EditMap& map) {
  recorder.Game = gameNumber;
  recorder.Recorded = 0;
  recorder.Lines = 0;
  recorder.Garbage = game.InForce.GarbageInterval;
  recorder.LookAhead = game.InForce.LookAhead;
  Write(recorder, FormatStartLine(gameNumber, seed, game.InForce, map, recorder.Line));
}

void RecordAfterStep(GameRecorder& recorder, const Game& game) {
  // Requests are applied in lock delay frames, always before the clear phase of the same piece ends.
  if (game.InForce.GarbageInterval != recorder.Garbage || game.InForce.LookAhead != recorder.LookAhead) {
    recorder.Garbage = game.InForce.GarbageInterval;
    recorder.LookAhead = game.InForce.LookAhead;
    Write(recorder, FormatChangeLine(recorder.Game, game.PieceCount, recorder.Garbage, recorder.LookAhead,
                                     recorder.Line));
  }
  // A piece is written only in its Spawn phase and only once; Recorded keeps later frames of the
  // same spawn from writing it again.
  if (game.Phase != PlayPhase::Spawn || game.PieceCount <= recorder.Recorded) return;
  // The rows still marked when the next piece spawns are counted as the lines this piece cleared.
  const std::int32_t cleared = MarkedRowCount(game.Marks);
  recorder.Recorded = game.PieceCount;
  recorder.Lines += cleared;
  // Lines are added before this return so the results file gets them even without a record.
  if (recorder.File == nullptr) return;
  CapturePieceRecord(game, recorder.Game, cleared, recorder.Piece);
  Write(recorder, FormatPieceLine(recorder.Piece, recorder.Line));
}

void RecordGameEnd(GameRecorder& recorder, const Game& game, GameEnd end) {
  Write(recorder, FormatEndLine(ResultOf(game, recorder.Game, recorder.Lines, end), recorder.Line));
  // Each finished game is synced to disk; a failure is kept in the AppendFile, not reported here.
  if (recorder.File != nullptr) recorder.File->Sync();
}

}  // namespace zorvel
