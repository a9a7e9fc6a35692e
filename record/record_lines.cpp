/*
 * Writes and parses the record's one-line JSON lines: run, start, change, piece, end and result
 * lines. Each formatter builds its line in a fixed RecordLineBuffer through LineWriter, which
 * stops the program rather than overflow, and returns the length. ParseRecordLine parses with
 * nlohmann::json and picks the kind from which keys are present. Reader helpers check each field's
 * type and range and throw BadLine with a message, which ParseRecordLine turns into its error.
 * Seed helpers and PlacedPieces hold rules that the writers and readers of records share.
 */
#include "record/record_lines.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>

#include "base/assert.h"
#include "field/random.h"
#include "flow/settings.h"

namespace zorvel {
namespace {

using Json = nlohmann::json;

// Appends to a fixed line buffer. Every line of the format fits with room to spare; a line that
// would not is a fault of the caller's data, so it stops the program rather than write half a line.
class LineWriter {
 public:
  explicit LineWriter(RecordLineBuffer& buffer) : buffer_(buffer) {}
  LineWriter& Text(std::string_view text) {
    // Reserve aborts before the copy, so a line is never half written.
    Reserve(text.size());
    std::memcpy(buffer_ + size_, text.data(), text.size());
    size_ += text.size();
    return *this;
  }
  LineWriter& Int(std::int64_t value) { return Number(value); }
  LineWriter& Unsigned(std::uint64_t value) { return Number(value); }
  // A JSON string of 16 hex digits: JSON numbers do not keep 64 bits.
  LineWriter& Hex(std::uint64_t value) {
    char digits[19] = "\"0000000000000000\"";
    // The digits are filled from the last to the first, four bits at a time: 0x1f gives
    // "000000000000001f". The array has 19 chars because it holds two quotes and a terminating
    // nul.
    for (int i = 16; i >= 1; --i, value >>= 4) digits[i] = "0123456789abcdef"[value & 15];
    return Text(std::string_view(digits, 18));
  }
  LineWriter& Letter(std::int32_t kind) {
    const char quoted[] = {'"', PieceLetter(kind), '"'};
    return Text(std::string_view(quoted, sizeof quoted));
  }
  // A JSON string of printable ASCII; anything else becomes '?', so the line stays one line.
  LineWriter& String(const char* text) {
    Text("\"");
    for (const char* c = text; *c != '\0'; ++c) {
      // Whether char is signed or not, bytes of 0x80 and above fail one of the range tests and
      // become '?'. For example, a"b is written as "a?b".
      const bool plain = *c >= 0x20 && *c < 0x7f && *c != '"' && *c != '\\';
      const char one = plain ? *c : '?';
      Text(std::string_view(&one, 1));
    }
    return Text("\"");
  }
  template <class Cells>
  LineWriter& Rows(const Cells& cells, std::int32_t rows) {
    Text("[");
    for (std::int32_t r = 1; r <= rows; ++r) {
      Text(r == 1 ? "[" : ",[");
      for (std::int32_t c = 1; c <= kColumns; ++c) {
        if (c > 1) Text(",");
        Int(cells[c][r]);
      }
      Text("]");
    }
    return Text("]");
  }
  std::size_t Size() const { return size_; }

 private:
  void Reserve(std::size_t more) {
    // The test is written as a subtraction so it cannot overflow, since size_ never exceeds the
    // capacity.
    if (more > kRecordLineCapacity - size_) std::abort();
  }
  template <class T>
  LineWriter& Number(T value) {
    // to_chars fails with no room left, and the writer then aborts instead of cutting the number.
    const auto result = std::to_chars(buffer_ + size_, buffer_ + kRecordLineCapacity, value);
    if (result.ec != std::errc{}) std::abort();
    size_ = static_cast<std::size_t>(result.ptr - buffer_);
    return *this;
  }
  char* buffer_;
  std::size_t size_ = 0;
};

// "clears":[ones,twos,threes,fours]
LineWriter& Clears(LineWriter& line, const std::int32_t (&counts)[5]) {
  // counts[0] is not written; counts[n] is the number of times n rows were cleared at once.
  line.Text("\"clears\":[");
  for (std::int32_t n = 1; n <= 4; ++n) {
    if (n > 1) line.Text(",");
    line.Int(counts[n]);
  }
  return line.Text("]");
}

// A line of a known kind whose values are not the record's.
struct BadLine {
  std::string Message;
};

const Json& Field(const Json& line, const char* key) {
  const auto it = line.find(key);
  // A missing key gives a message such as no "game".
  if (it == line.end()) throw BadLine{std::string("no \"") + key + "\""};
  return *it;
}

std::int32_t IntIn(const Json& value, const char* key, std::int64_t low, std::int64_t high) {
  if (!value.is_number_integer()) throw BadLine{std::string("\"") + key + "\" is not a whole number"};
  // An unsigned value above INT64_MAX is clamped, so it fails the range check with a printable
  // number instead of wrapping to a negative one.
  const std::int64_t number = value.is_number_unsigned() && value.get<std::uint64_t>() > INT64_MAX
                                  ? INT64_MAX
                                  : value.get<std::int64_t>();
  if (number < low || number > high) {
    throw BadLine{"\"" + std::string(key) + "\" is " + std::to_string(number) + ", not " +
                  std::to_string(low) + " to " + std::to_string(high)};
  }
  return static_cast<std::int32_t>(number);
}

std::int32_t IntField(const Json& line, const char* key, std::int64_t low, std::int64_t high) {
  return IntIn(Field(line, key), key, low, high);
}

std::int32_t SettingField(const Json& line, const char* key, const SettingRange& range) {
  // A value within Min..Max that InRange still rejects gets the step message.
  const std::int32_t value = IntField(line, key, range.Min, range.Max);
  if (!InRange(range, value)) {
    throw BadLine{"\"" + std::string(key) + "\" is " + std::to_string(value) + ", not a multiple of " +
                  std::to_string(range.Step) + " from " + std::to_string(range.Min) + " to " +
                  std::to_string(range.Max)};
  }
  return value;
}

std::uint64_t SeedField(const Json& line) {
  const Json& seed = Field(line, "seed");
  // Both a non-negative signed value and an unsigned one are accepted; a negative seed is
  // rejected.
  if (!seed.is_number_unsigned() && !(seed.is_number_integer() && seed.get<std::int64_t>() >= 0))
    throw BadLine{"\"seed\" is not a whole number of 0 or more"};
  return seed.get<std::uint64_t>();
}

std::int32_t KindOf(const Json& value, const char* key) {
  // Only a one-character string can be a kind. PieceKindFromLetter's 0 and every other value mean
  // no kind.
  const std::int32_t kind = value.is_string() && value.get_ref<const std::string&>().size() == 1
                                ? PieceKindFromLetter(value.get_ref<const std::string&>()[0])
                                : 0;
  if (kind == 0) throw BadLine{std::string("\"") + key + "\" is not a piece letter"};
  return kind;
}

// `rows` arrays of ten cell codes, the first the bottom row.
template <class Cells>
void ReadRows(const Json& line, const char* key, std::int32_t rows, Cells& cells) {
  const Json& all = Field(line, key);
  // The row count must match exactly; extra rows are an error, not ignored.
  if (!all.is_array() || all.size() != static_cast<std::size_t>(rows))
    throw BadLine{"\"" + std::string(key) + "\" is not " + std::to_string(rows) + " rows"};
  for (std::int32_t r = 1; r <= rows; ++r) {
    const Json& row = all[static_cast<std::size_t>(r - 1)];
    if (!row.is_array() || row.size() != kColumns)
      throw BadLine{"\"" + std::string(key) + "\" has a row not of ten"};
    for (std::int32_t c = 1; c <= kColumns; ++c) {
      const Json& cell = row[static_cast<std::size_t>(c - 1)];
      // Cell codes run from 0 to 16.
      if (!cell.is_number_integer() || cell.get<std::int64_t>() < 0 || cell.get<std::int64_t>() > 16)
        throw BadLine{"\"" + std::string(key) + "\" has a cell that is no cell code"};
      // JSON indexes from 0 while cells indexes from 1.
      cells[c][r] = cell.get<std::int32_t>();
    }
  }
}

// The piece's cells lie in the play area.
void CheckPlacement(const PieceRecord& piece) {
  // The "where" text is built once and serves both the column and the row messages.
  const std::string where = std::string(" (where ") + PieceLetter(piece.Kind) + " in rotation " +
                            std::to_string(piece.Rotation) + " lies in the field)";
  // The allowed span depends on the kind and the rotation; ReadPiece checks only coarse bounds
  // before this.
  const ReferenceSpan columns = ReferenceColumns(piece.Kind, piece.Rotation);
  if (piece.Column < columns.First || piece.Column > columns.Last) {
    throw BadLine{"\"column\" is " + std::to_string(piece.Column) + ", not " + std::to_string(columns.First) +
                  " to " + std::to_string(columns.Last) + where};
  }
  const ReferenceSpan rows = ReferenceRows(piece.Kind, piece.Rotation);
  if (piece.Row < rows.First || piece.Row > rows.Last) {
    throw BadLine{"\"row\" is " + std::to_string(piece.Row) + ", not " + std::to_string(rows.First) + " to " +
                  std::to_string(rows.Last) + where};
  }
}

// The 14 queue slots as letters: the front bag's kinds still to come, then null for each one
// used, and a whole next bag; no kind twice in a bag.
void ReadQueue(const Json& line, PieceQueue& queue) {
  const Json& slots = Field(line, "queue");
  if (!slots.is_array() || slots.size() != kQueueSlots) throw BadLine{"\"queue\" is not 14 slots"};
  // The queue is reset, so a slot left unset stays 0.
  queue = PieceQueue{};
  for (std::int32_t bag = 0; bag < 2; ++bag) {
    bool seen[kBagSize + 1] = {};
    bool used = false;  // a slot of the front bag was null
    for (std::int32_t i = 1; i <= kBagSize; ++i) {
      // slot runs from 1 for bag 0's first kind to kQueueSlots for bag 1's last.
      const std::int32_t slot = bag * kBagSize + i;
      const Json& value = slots[static_cast<std::size_t>(slot - 1)];
      // A null is allowed only in the front bag and never in its first slot. Once one is seen, a
      // kind after it throws, so the nulls must form a tail: kinds, then nulls, passes, while a
      // null followed by a kind fails. The second bag admits no null, because KindOf rejects it.
      if (value.is_null() && bag == 0 && i > 1) {
        used = true;
        continue;
      }
      const std::int32_t kind = KindOf(value, "queue");
      if (used || seen[kind]) throw BadLine{"\"queue\" is not two bags of the seven kinds"};
      seen[kind] = true;
      queue.Slots[slot] = kind;
    }
  }
}

// A 64-bit value as 16 lower-case hex digits.
const std::string& HexText(const Json& value, const char* key) {
  const bool hex =
      value.is_string() && value.get_ref<const std::string&>().size() == 16 &&
      value.get_ref<const std::string&>().find_first_not_of("0123456789abcdef") == std::string::npos;
  if (!hex) throw BadLine{"\"" + std::string(key) + "\" is not 16 hexadecimal digits"};
  return value.get_ref<const std::string&>();
}

std::uint64_t HexField(const Json& line, const char* key) {
  const std::string& text = HexText(Field(line, key), key);
  std::uint64_t number = 0;
  // from_chars cannot fail here, since HexText checked for 16 hex digits, and those fit in 64
  // bits.
  std::from_chars(text.data(), text.data() + text.size(), number, 16);
  return number;
}

void ReadWeightsDigest(const Json& weights, char (&digest)[17]) {
  // 17 bytes are copied: 16 digits and c_str's terminating nul.
  std::memcpy(digest, HexText(weights, "weights").c_str(), sizeof digest);
}

// The four clear counts, which together count no more rows than a game can clear.
void ReadClears(const Json& line, std::int32_t (&counts)[5], std::int32_t& rows) {
  const Json& clears = Field(line, "clears");
  if (!clears.is_array() || clears.size() != 4) throw BadLine{"\"clears\" is not four counts"};
  std::int64_t lines = 0;
  for (std::int32_t n = 1; n <= 4; ++n) {
    // Each count lies in 0..INT32_MAX, and the weighted sum is kept in 64 bits. For example,
    // 600000000 four-row clears make 2400000000 rows, which throws.
    counts[n] = IntIn(clears[static_cast<std::size_t>(n - 1)], "clears", 0, INT32_MAX);
    lines += n * static_cast<std::int64_t>(counts[n]);
  }
  if (lines > INT32_MAX) throw BadLine{"\"clears\" count more rows than a game can clear"};
  rows = static_cast<std::int32_t>(lines);
}

// A continued game counts on from its start; these bounds leave it room to.
inline constexpr std::int64_t kMostAtStart = INT32_MAX / 2;

void ReadContinuation(const Json& line, StartRecord& start) {
  const Json& from = Field(line, "from");
  if (!from.is_object()) throw BadLine{"\"from\" is not {\"game\":K,\"piece\":N}"};
  start.FromGame = IntField(from, "game", 1, INT32_MAX);
  // kMostAtStart is half of INT32_MAX, so the piece numbers and rows that a continued game counts
  // on from stay within int32.
  start.FromPiece = IntField(from, "piece", 1, kMostAtStart);
  ReadRows(line, "board", kRows, start.From.Board.Cells);
  ReadQueue(line, start.From.Queue);
  start.From.Random = HexField(line, "random");
  start.From.Pieces = IntField(line, "pieces", 1, kMostAtStart);
  // The position's piece count must be the piece it continues from, since PiecesAtStart uses
  // From.Pieces as the number before the first piece line.
  if (start.From.Pieces != start.FromPiece)
    throw BadLine{"\"pieces\" is " + std::to_string(start.From.Pieces) +
                  ", not the piece it plays on from, " + std::to_string(start.FromPiece)};
  std::int32_t rows = 0;
  ReadClears(line, start.From.Clears.Counts, rows);
  if (rows > kMostAtStart) throw BadLine{"\"clears\" count more rows than a game can clear"};
}

void ReadRun(const Json& line, RunRecord& run) {
  run = RunRecord{};
  const Json& program = Field(line, "run");
  // The name must fit with its terminating nul, so its length is at most sizeof Program minus 1.
  if (!program.is_string() || program.get_ref<const std::string&>().size() >= sizeof run.Program)
    throw BadLine{"\"run\" is not the name of a program"};
  std::memcpy(run.Program, program.get_ref<const std::string&>().c_str(),
              program.get_ref<const std::string&>().size() + 1);
  run.Seed = SeedField(line);
  run.Games = IntField(line, "games", 1, INT32_MAX);
  run.MaxPieces = IntField(line, "max_pieces", 1, INT32_MAX);
  const Json& shard = Field(line, "shard");
  if (!shard.is_array() || shard.size() != 2) throw BadLine{"\"shard\" is not [K, N]"};
  // The count is read first so that the index can be checked against it. The array is [index,
  // count], the order FormatRunLine writes.
  run.ShardCount = IntIn(shard[1], "shard", 1, INT32_MAX);
  run.ShardIndex = IntIn(shard[0], "shard", 1, run.ShardCount);
  run.LookAhead = SettingField(line, "lookahead", kLookAheadRange);
  run.Garbage = SettingField(line, "garbage", kGarbageIntervalRange);
  // Weights are required in a run line but optional in a start line.
  ReadWeightsDigest(Field(line, "weights"), run.Weights);
}

void ReadStart(const Json& line, std::int32_t game, StartRecord& start) {
  // The reset leaves fields that the line does not name at their defaults. In particular FromGame
  // stays 0, which PiecesAtStart reads as a game that is not continued.
  start = StartRecord{};
  start.Game = game;
  start.Seed = SeedField(line);
  start.Speed = SettingField(line, "speed", kFallIntervalRange);
  start.Garbage = SettingField(line, "garbage", kGarbageIntervalRange);
  start.LookAhead = SettingField(line, "lookahead", kLookAheadRange);
  // Older records and the simulator's start lines name no weights.
  if (const auto weights = line.find("weights"); weights != line.end())
    ReadWeightsDigest(*weights, start.Weights);
  ReadRows(line, "map", kEditMapRows, start.Map.Cells);
  if (line.contains("from")) ReadContinuation(line, start);
}

void ReadChange(const Json& line, std::int32_t game, ChangeRecord& change) {
  change.Game = game;
  change.Piece = IntField(line, "change", 1, INT32_MAX);
  change.Garbage = SettingField(line, "garbage", kGarbageIntervalRange);
  change.LookAhead = SettingField(line, "lookahead", kLookAheadRange);
}

void ReadPiece(const Json& line, std::int32_t game, PieceRecord& piece) {
  piece.Game = game;
  piece.Piece = IntField(line, "piece", 1, INT32_MAX);
  piece.Kind = KindOf(Field(line, "kind"), "kind");
  const Json& next = Field(line, "next");
  if (!next.is_array() || next.size() != 2) throw BadLine{"\"next\" is not two pieces"};
  piece.Next[0] = KindOf(next[0], "next");
  piece.Next[1] = KindOf(next[1], "next");
  piece.Rotation = IntField(line, "rotation", 1, 4);
  // -3..kColumns is only a first bound; CheckPlacement narrows it for the kind and rotation.
  piece.Column = IntField(line, "column", -3, kColumns);
  piece.Row = IntField(line, "row", 1, kGridRows - 1);
  CheckPlacement(piece);
  piece.Cleared = IntField(line, "cleared", 0, 4);
  const Json& gap = Field(line, "garbage");
  // A null gap is stored as 0, and FormatPieceLine writes 0 back as null.
  piece.GarbageGap = gap.is_null() ? 0 : IntIn(gap, "garbage", 1, kColumns);
  // Every cell is emptied first, so any cell that ReadRows does not write is empty rather than
  // left over from an earlier line.
  for (auto& column : piece.Board.Cells)
    for (std::int32_t& cell : column) cell = kEmptyCell;
  ReadRows(line, "board", kRows, piece.Board.Cells);
}

void ReadEnd(const Json& line, std::int32_t game, GameResult& result) {
  result = GameResult{};
  result.Game = game;
  const Json& end = Field(line, "end");
  bool known = false;
  // The string is compared with the name of each of the three endings; anything else throws below.
  for (const GameEnd e : {GameEnd::TopOut, GameEnd::MaxPieces, GameEnd::Stopped}) {
    if (end.is_string() && end.get_ref<const std::string&>() == GameEndName(e)) {
      result.End = e;
      known = true;
    }
  }
  if (!known) throw BadLine{"\"end\" is not an ending of a game"};
  result.Pieces = IntField(line, "pieces", 0, INT32_MAX);
  // ReadClears also sets Rows from the weighted counts.
  ReadClears(line, result.Clears, result.Rows);
}

}  // namespace

std::uint64_t GameSeed(std::uint64_t runSeed, std::int32_t game) {
  // Each game gets its own seed, mixed from the run seed and the game number.
  return MixSeed(runSeed, static_cast<std::uint64_t>(game));
}

std::optional<std::uint64_t> ParseRunSeed(std::string_view text) {
  std::uint64_t seed = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, seed);
  // The first-character test rejects an empty string, a sign and leading spaces. ptr != end
  // rejects trailing text, and ec rejects overflow. So "007" gives 7, while "18446744073709551616"
  // and "7x" give no value.
  if (text.empty() || text[0] < '0' || text[0] > '9' || ec != std::errc{} || ptr != end) return std::nullopt;
  return seed;
}

std::string BadSeedMessage(std::string_view option, std::string_view text) {
  // 18446744073709551615 is the largest value a uint64_t holds.
  return std::string(option) + " must be a decimal number from 0 to 18446744073709551615, not \"" +
         std::string(text) + "\"";
}

std::int32_t PlacedPieces(const GameResult& result, std::int32_t pieceLines) {
  // A top-out's count includes the piece that did not fit, and so does a stop whose count is one
  // more than the piece lines. Examples: TopOut with 30 gives 29; Stopped with 31 after 30 lines
  // gives 30; Stopped with 30, or MaxPieces, is taken as it is.
  const bool countsOneMore =
      result.End == GameEnd::TopOut || (result.End == GameEnd::Stopped && result.Pieces == pieceLines + 1);
  return countsOneMore ? result.Pieces - 1 : result.Pieces;
}

std::size_t FormatRunLine(const RunRecord& run, RecordLineBuffer& buffer) {
  // Both fields must end with a nul inside their arrays, because String reads up to the nul.
  ZORVEL_ASSERT(std::memchr(run.Program, '\0', sizeof run.Program) != nullptr);
  ZORVEL_ASSERT(std::memchr(run.Weights, '\0', sizeof run.Weights) != nullptr);
  LineWriter line(buffer);
  line.Text("{\"run\":").String(run.Program).Text(",\"seed\":").Unsigned(run.Seed);
  line.Text(",\"games\":").Int(run.Games).Text(",\"max_pieces\":").Int(run.MaxPieces);
  // The index is written before the count, the order ReadRun reads.
  line.Text(",\"shard\":[").Int(run.ShardIndex).Text(",").Int(run.ShardCount).Text("]");
  line.Text(",\"lookahead\":").Int(run.LookAhead).Text(",\"garbage\":").Int(run.Garbage);
  line.Text(",\"weights\":").String(run.Weights).Text("}\n");
  return line.Size();
}

std::int32_t PiecesAtStart(const StartRecord& start) {
  // A FromGame of 0 marks a game that is not continued.
  return start.FromGame != 0 ? start.From.Pieces : 0;
}

std::size_t FormatStartLine(const StartRecord& start, RecordLineBuffer& buffer) {
  LineWriter line(buffer);
  line.Text("{\"game\":").Int(start.Game).Text(",\"seed\":").Unsigned(start.Seed);
  line.Text(",\"speed\":").Int(start.Speed).Text(",\"garbage\":").Int(start.Garbage);
  line.Text(",\"lookahead\":").Int(start.LookAhead);
  ZORVEL_ASSERT(std::memchr(start.Weights, '\0', sizeof start.Weights) != nullptr);
  // Empty weights are left out, and ReadStart accepts a line without them.
  if (start.Weights[0] != '\0') line.Text(",\"weights\":").String(start.Weights);
  line.Text(",\"map\":").Rows(start.Map.Cells, kEditMapRows);
  if (start.FromGame != 0) {
    const ContinuedPosition& from = start.From;
    line.Text(",\"from\":{\"game\":").Int(start.FromGame).Text(",\"piece\":").Int(start.FromPiece);
    line.Text("},\"board\":").Rows(from.Board.Cells, kRows).Text(",\"queue\":[");
    for (std::int32_t slot = 1; slot <= kQueueSlots; ++slot) {
      if (slot > 1) line.Text(",");
      // An empty slot is written as null, which ReadQueue accepts only as the tail of the front
      // bag.
      if (from.Queue.Slots[slot] == 0) {
        line.Text("null");
      } else {
        line.Letter(from.Queue.Slots[slot]);
      }
    }
    // random is written as hex text, which HexField reads back.
    line.Text("],\"random\":").Hex(from.Random).Text(",\"pieces\":").Int(from.Pieces).Text(",");
    Clears(line, from.Clears.Counts);
  }
  line.Text("}\n");
  return line.Size();
}

std::size_t FormatChangeLine(const ChangeRecord& change, RecordLineBuffer& buffer) {
  LineWriter line(buffer);
  line.Text("{\"game\":").Int(change.Game).Text(",\"change\":").Int(change.Piece);
  line.Text(",\"garbage\":").Int(change.Garbage).Text(",\"lookahead\":").Int(change.LookAhead).Text("}\n");
  return line.Size();
}

std::size_t FormatPieceLine(const PieceRecord& piece, RecordLineBuffer& buffer) {
  LineWriter line(buffer);
  line.Text("{\"game\":").Int(piece.Game).Text(",\"piece\":").Int(piece.Piece);
  line.Text(",\"kind\":").Letter(piece.Kind);
  line.Text(",\"next\":[").Letter(piece.Next[0]).Text(",").Letter(piece.Next[1]).Text("]");
  line.Text(",\"rotation\":").Int(piece.Rotation).Text(",\"column\":").Int(piece.Column);
  line.Text(",\"row\":").Int(piece.Row).Text(",\"cleared\":").Int(piece.Cleared).Text(",\"garbage\":");
  if (piece.GarbageGap == 0) {
    line.Text("null");
  } else {
    line.Int(piece.GarbageGap);
  }
  line.Text(",\"board\":").Rows(piece.Board.Cells, kRows).Text("}\n");
  return line.Size();
}

namespace {

LineWriter& EndFields(LineWriter& line, const GameResult& result) {
  // The ending name goes in through Text, not String, so it is not filtered.
  line.Text("{\"game\":").Int(result.Game).Text(",\"end\":\"").Text(GameEndName(result.End));
  line.Text("\",\"pieces\":").Int(result.Pieces).Text(",");
  return Clears(line, result.Clears);
}

}  // namespace

std::size_t FormatEndLine(const GameResult& result, RecordLineBuffer& buffer) {
  LineWriter line(buffer);
  EndFields(line, result).Text("}\n");
  return line.Size();
}

std::size_t FormatResultLine(const GameResult& result, std::uint64_t runSeed, const ValuesInForce& settings,
                             const char* weights, RecordLineBuffer& buffer) {
  LineWriter line(buffer);
  // A result line has the end line's fields, so ParseRecordLine reads it as an end line and
  // ReadEnd ignores the extra fields.
  EndFields(line, result).Text(",\"seed\":").Unsigned(runSeed).Text(",\"speed\":").Int(settings.FallInterval);
  line.Text(",\"garbage\":").Int(settings.GarbageInterval).Text(",\"lookahead\":").Int(settings.LookAhead);
  // weights must fit a start record's Weights with its nul.
  ZORVEL_ASSERT(std::strlen(weights) < sizeof(StartRecord::Weights));
  if (weights[0] != '\0') line.Text(",\"weights\":").String(weights);
  line.Text("}\n");
  return line.Size();
}

bool ParseRecordLine(std::string_view text, RecordLine& line, std::string& error) {
  line.Kind = RecordLineKind::Other;
  line.Game = 0;
  // With exceptions off, a parse error gives a discarded value instead of a throw.
  const Json json = Json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) {
    error = "not a JSON object";
    return false;
  }
  try {
    // A line without "game" succeeds as Other unless it holds "run".
    if (!json.contains("game")) {
      if (json.contains("run")) {
        ReadRun(json, line.Run);
        line.Kind = RecordLineKind::Run;
      }
      return true;
    }
    line.Game = IntField(json, "game", 1, INT32_MAX);
    // The order of the key tests picks the kind: a line with both "piece" and "change" counts as a
    // piece line.
    if (json.contains("end")) {
      ReadEnd(json, line.Game, line.End);
      line.Kind = RecordLineKind::End;
    } else if (json.contains("piece")) {
      ReadPiece(json, line.Game, line.Piece);
      line.Kind = RecordLineKind::Piece;
    } else if (json.contains("change")) {
      ReadChange(json, line.Game, line.Change);
      line.Kind = RecordLineKind::Change;
    } else if (json.contains("seed") && json.contains("map")) {
      ReadStart(json, line.Game, line.Start);
      line.Kind = RecordLineKind::Start;
    }
    return true;
  } catch (const BadLine& bad) {
    error = bad.Message;
  } catch (const Json::exception& e) {
    // A library exception raised while reading a value is reported with its own text.
    error = e.what();
  }
  // On failure the kind goes back to Other, so a half-read line is never taken as its kind.
  line.Kind = RecordLineKind::Other;
  return false;
}

}  // namespace zorvel
