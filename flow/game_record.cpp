/*
 * Turns a game's state into trace records and formats each piece and each game end as one JSON
 * line in the caller's fixed buffer. CapturePieceRecord takes a snapshot of a finished piece.
 * FormatPieceLine and FormatEndLine write through LineWriter, which keeps a running length and
 * relies on kTraceLineCapacity covering the longest line. Run seeds are parsed as plain decimal
 * and mixed with each game's number.
 */
#include "flow/game_record.h"

#include <charconv>
#include <cstring>

#include "field/garbage.h"
#include "field/piece_queue.h"
#include "field/random.h"
#include "flow/settings.h"

namespace zorvel {
namespace {

// Appends to a fixed line buffer; the capacity covers the longest possible line.
class LineWriter {
 public:
  explicit LineWriter(char (&buffer)[kTraceLineCapacity]) : buffer_(buffer) {}
  LineWriter& Text(const char* text) {
    const std::size_t length = std::strlen(text);
    // No terminating null is copied, so the line's length comes only from Size().
    std::memcpy(buffer_ + size_, text, length);
    size_ += length;
    return *this;
  }
  LineWriter& Int(std::int64_t value) {
    // to_chars returns a pointer just past the last digit written, so the new size is that
    // pointer's distance from the buffer's start.
    size_ = static_cast<std::size_t>(std::to_chars(buffer_ + size_, buffer_ + kTraceLineCapacity, value).ptr -
                                     buffer_);
    return *this;
  }
  LineWriter& Letter(std::int32_t kind) {
    // The piece's letter between double quotes, null-terminated so that Text can take it.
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
  // Scans row 1 from the left and returns 0 when the row has no empty cell.
  for (std::int32_t c = 1; c <= kColumns; ++c)
    if (field.Cells[c][1] == kEmptyCell) return c;
  return 0;
}

}  // namespace

const char* GameEndName(GameEnd end) {
  switch (end) {
    case GameEnd::TopOut:
      return "topout";
    case GameEnd::MaxPieces:
      return "max-pieces";
    case GameEnd::Stopped:
      return "stopped";
  }
  // Reached only for a value outside the three enumerators.
  return "unknown";
}

std::uint64_t GameSeed(std::uint64_t seed, std::int32_t game) {
  return MixSeed(seed, static_cast<std::uint64_t>(game));
}

std::optional<std::uint64_t> ParseRunSeed(std::string_view text) {
  std::uint64_t seed = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, seed);
  // Refused: empty text, a first character that is not a digit (such as a sign), text left over
  // ("0x10" stops after the 0), and a value beyond 64 bits.
  if (text.empty() || text[0] < '0' || text[0] > '9' || ec != std::errc{} || ptr != end) return std::nullopt;
  return seed;
}

std::string BadSeedMessage(std::string_view option, std::string_view text) {
  return std::string(option) + " must be a decimal number from 0 to 18446744073709551615, not \"" +
         std::string(text) + "\"";
}

void CapturePieceRecord(const Game& game, std::int32_t gameNumber, std::int32_t cleared,
                        PieceRecord& record) {
  record.Game = gameNumber;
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
  // With an interval of 5, pieces 5, 10 and 15 raise a row. An interval at or above kGarbageOff
  // raises none.
  const bool raised = interval < kGarbageOff && game.PieceCount % interval == 0;
  record.GarbageGap = raised ? GarbageGap(game.Field) : 0;
  record.Board = game.Field;
}

std::size_t FormatPieceLine(const PieceRecord& record, char (&buffer)[kTraceLineCapacity]) {
  LineWriter line(buffer);
  line.Text("{\"game\":").Int(record.Game).Text(",\"piece\":").Int(record.Piece);
  line.Text(",\"kind\":").Letter(record.Kind);
  line.Text(",\"next\":[").Letter(record.Next[0]).Text(",").Letter(record.Next[1]).Text("]");
  line.Text(",\"rotation\":").Int(record.Rotation).Text(",\"column\":").Int(record.Column);
  line.Text(",\"row\":").Int(record.Row).Text(",\"cleared\":").Int(record.Cleared).Text(",\"garbage\":");
  // A piece that raised no garbage row is written as JSON null.
  if (record.GarbageGap == 0) {
    line.Text("null");
  } else {
    line.Int(record.GarbageGap);
  }
  line.Text(",\"board\":[");
  // Rows 1..kRows in order, each written as an array of its columns' cell values.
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
  // Only indexes 1..4 are written; index 0 is not part of the line.
  for (std::int32_t n = 1; n <= 4; ++n) {
    if (n > 1) line.Text(",");
    line.Int(result.Clears[n]);
  }
  line.Text("]}\n");
  return line.Size();
}

}  // namespace zorvel
