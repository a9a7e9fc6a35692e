/*
 * Tests the record line formats: every kind of line is formatted into a RecordLineBuffer, checked
 * against exact expected text, then parsed back with ParseRecordLine and compared byte for byte
 * with the record it came from. Other tests take a good line, change one substring through
 * ExpectEachRefused, and require the parse to fail with a message naming the key and its allowed
 * range. A continued game's start line, which carries a whole position under "from", gets its own
 * round trip and range checks. The last test pins ParseRunSeed to plain unsigned decimal.
 */
#include "record/record_lines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace zorvel {
namespace {

// Keeps all n bytes the formatter reports, so the returned text still ends in its newline; callers
// strip it before parsing.
std::string Line(std::size_t (*format)(const PieceRecord&, RecordLineBuffer&), const PieceRecord& piece) {
  RecordLineBuffer buffer;
  return std::string(buffer, format(piece, buffer));
}

// Starts from a value-initialised record so that fields and bytes left unset are zero, which the
// memcmp round trip relies on.
PieceRecord SamplePiece() {
  PieceRecord piece{};
  piece.Game = 3;
  piece.Piece = 17;
  piece.Kind = kT;
  piece.Next[0] = kI;
  piece.Next[1] = kO;
  piece.Rotation = 2;
  piece.Column = 0;  // T in rotation 2 has its cells from column 1 on
  piece.Row = 4;
  piece.Cleared = 1;
  piece.GarbageGap = 7;
  // Cells are indexed [column][row] from 1; row 1 is grey except column 7, which the expected
  // prefix shows as 8s around a single 0.
  for (std::int32_t c = 1; c <= kColumns; ++c) piece.Board.Cells[c][1] = c == 7 ? 0 : kGreyCell;
  piece.Board.Cells[2][2] = kT;
  return piece;
}

// A good line with one text replaced, refused with the words `Says`.
struct Replacement {
  std::string From, To;
  const char* Says;
};

// Each case edits only the first occurrence of From in a fresh copy of the good line; the ASSERT
// makes a From that is not found fail loudly instead of testing the unchanged, valid line.
template <std::size_t N>
void ExpectEachRefused(const std::string& good, const Replacement (&cases)[N]) {
  RecordLine line;
  for (const Replacement& c : cases) {
    std::string text = good;
    const std::size_t at = text.find(c.From);
    ASSERT_NE(at, std::string::npos) << c.From;
    text.replace(at, c.From.size(), c.To);
    std::string error;
    EXPECT_FALSE(ParseRecordLine(text, line, error)) << text;
    EXPECT_NE(error.find(c.Says), std::string::npos) << c.To << ": " << error;
  }
}

// Every kind of line formats to what readers of earlier versions read and parses back to itself.
TEST(RecordLines, EveryKindRoundTrips) {
  RecordLineBuffer buffer;
  std::string error;
  RecordLine line;

  const PieceRecord piece = SamplePiece();
  const std::string text = Line(FormatPieceLine, piece);
  const std::string prefix =
      "{\"game\":3,\"piece\":17,\"kind\":\"T\",\"next\":[\"I\",\"O\"],\"rotation\":2,\"column\":0,\"row\":4,"
      "\"cleared\":1,\"garbage\":7,\"board\":[[8,8,8,8,8,8,0,8,8,8],[0,4,0,";
  EXPECT_EQ(text.substr(0, prefix.size()), prefix);
  ASSERT_EQ(text.back(), '\n');
  // The parser is given the line without its trailing newline, as a reader would pass it.
  ASSERT_TRUE(ParseRecordLine(std::string_view(text).substr(0, text.size() - 1), line, error)) << error;
  ASSERT_EQ(line.Kind, RecordLineKind::Piece);
  // A whole-struct comparison, so every field, the board included, must survive formatting and
  // parsing.
  EXPECT_EQ(std::memcmp(&line.Piece, &piece, sizeof piece), 0);

  // The seed is the largest 64-bit value, checking that start lines carry the full unsigned range.
  StartRecord start{2, 18446744073709551615u, 30, 25, 2, {}, {}};
  start.Map.Cells[10][15] = 5;
  std::size_t n = FormatStartLine(start, buffer);
  ASSERT_TRUE(ParseRecordLine(std::string_view(buffer, n - 1), line, error)) << error;
  ASSERT_EQ(line.Kind, RecordLineKind::Start);
  EXPECT_EQ(line.Start.Seed, start.Seed);
  EXPECT_EQ(line.Start.Speed, 30);
  EXPECT_EQ(line.Start.Map.Cells[10][15], 5);
  // With an empty Weights no "weights" key is written, and parsing such a line leaves Weights
  // empty.
  EXPECT_EQ(std::string(buffer, n).find("weights"), std::string::npos) << "as a trace's start lines";
  EXPECT_STREQ(line.Start.Weights, "");
  std::memcpy(start.Weights, "00ff00ff00ff00ff", sizeof start.Weights);
  n = FormatStartLine(start, buffer);
  // With weights set, the key sits right after "lookahead"; the 105 characters compared are
  // exactly the expected prefix.
  EXPECT_EQ(std::string(buffer, n).substr(0, 105),
            "{\"game\":2,\"seed\":18446744073709551615,\"speed\":30,\"garbage\":25,\"lookahead\":2,"
            "\"weights\":\"00ff00ff00ff00ff\",");
  ASSERT_TRUE(ParseRecordLine(std::string_view(buffer, n - 1), line, error)) << error;
  EXPECT_STREQ(line.Start.Weights, start.Weights);
  EXPECT_EQ(line.Start.Map.Cells[10][15], 5);

  // The output shows the field order: game, the piece the change takes effect at, garbage,
  // lookahead.
  n = FormatChangeLine(ChangeRecord{2, 12, 50, 1}, buffer);
  EXPECT_EQ(std::string(buffer, n), "{\"game\":2,\"change\":12,\"garbage\":50,\"lookahead\":1}\n");
  ASSERT_TRUE(ParseRecordLine(std::string_view(buffer, n - 1), line, error)) << error;
  EXPECT_EQ(line.Kind, RecordLineKind::Change);
  EXPECT_EQ(line.Change.Piece, 12);

  GameResult result;
  result.Game = 4;
  result.Pieces = 90;
  result.Clears[1] = 5;
  result.Clears[4] = 1;
  result.End = GameEnd::TopOut;
  n = FormatEndLine(result, buffer);
  EXPECT_EQ(std::string(buffer, n), "{\"game\":4,\"end\":\"topout\",\"pieces\":90,\"clears\":[5,0,0,1]}\n");
  ASSERT_TRUE(ParseRecordLine(std::string_view(buffer, n - 1), line, error)) << error;
  // Rows is derived from the clears by weight: [5,0,0,1] gives 5×1 + 1×4 = 9.
  EXPECT_EQ(line.End.Rows, 9);

  // The result line is the end line followed by the seed and the speed, garbage and lookahead
  // values in force.
  n = FormatResultLine(result, 7, ValuesInForce{10, 55, 1, 1}, "", buffer);
  EXPECT_EQ(std::string(buffer, n),
            "{\"game\":4,\"end\":\"topout\",\"pieces\":90,\"clears\":[5,0,0,1],\"seed\":7,\"speed\":10,"
            "\"garbage\":55,\"lookahead\":1}\n");
  // Set by hand because the parser fills Rows from the clears, and the memcmp below compares the
  // whole result.
  result.Rows = 9;  // as the reader counts them from the clears
  // Naming the weights adds a key and takes nothing from what a reader of the line had.
  for (const std::string weights : {"", "0123456789abcdef"}) {
    n = FormatResultLine(result, 7, ValuesInForce{10, 55, 1, 1}, weights.c_str(), buffer);
    const std::string tail = weights.empty() ? "" : ",\"weights\":\"" + weights + "\"";
    // The last 16 characters before the tail are ",\"lookahead\":1" (14) plus "}\n" (2), so the
    // weights key, when present, comes last.
    EXPECT_EQ(std::string(buffer, n).substr(n - tail.size() - 16), ",\"lookahead\":1" + tail + "}\n");
    ASSERT_TRUE(ParseRecordLine(std::string_view(buffer, n - 1), line, error)) << error;
    EXPECT_EQ(line.Kind, RecordLineKind::End);  // a results line reads as an end line
    // The extra keys of a result line leave the parsed End equal to the result it was formatted
    // from.
    EXPECT_EQ(std::memcmp(&line.End, &result, sizeof result), 0);
  }

  RunRecord run{"zorvel-sim 1.0.0", 7, 200, 1000, 3, 64, 2, 10, "0123456789abcdef"};
  n = FormatRunLine(run, buffer);
  EXPECT_EQ(std::string(buffer, n),
            "{\"run\":\"zorvel-sim 1.0.0\",\"seed\":7,\"games\":200,\"max_pieces\":1000,\"shard\":[3,64],"
            "\"lookahead\":2,\"garbage\":10,\"weights\":\"0123456789abcdef\"}\n");
  ASSERT_TRUE(ParseRecordLine(std::string_view(buffer, n - 1), line, error)) << error;
  ASSERT_EQ(line.Kind, RecordLineKind::Run);
  EXPECT_EQ(std::memcmp(&line.Run, &run, sizeof run), 0);

  // An unknown key makes the line Other rather than an error, while its game number is still read.
  ASSERT_TRUE(ParseRecordLine("{\"game\":1,\"note\":\"a later kind\"}", line, error));
  EXPECT_EQ(line.Kind, RecordLineKind::Other);
  EXPECT_EQ(line.Game, 1);
}

// A value out of its range is refused with the key and the range; the ranges are the game's own.
TEST(RecordLines, ValuesOutOfTheirRangeAreRefused) {
  const PieceRecord piece = SamplePiece();
  std::string good = Line(FormatPieceLine, piece);
  // Drops the newline so the edited lines are parsed as a reader would see them.
  good.pop_back();
  const Replacement cases[] = {
      {"\"column\":0", "\"column\":-1", "\"column\" is -1, not 0 to 8"},
      {"\"column\":0", "\"column\":9", "\"column\" is 9, not 0 to 8"},
      {"\"rotation\":2", "\"rotation\":5", "\"rotation\" is 5, not 1 to 4"},
      {"\"row\":4", "\"row\":1", "\"row\" is 1, not 3 to 20"},
      {"\"kind\":\"T\"", "\"kind\":\"X\"", "\"kind\" is not a piece letter"},
      {"\"cleared\":1", "\"cleared\":5", "\"cleared\" is 5, not 0 to 4"},
      {"\"garbage\":7", "\"garbage\":11", "\"garbage\" is 11, not 1 to 10"},
      {"[8,8,8,8,8,8,0,8,8,8]", "[8,8,8,8,8,8,0,8,8]", "\"board\" has a row not of ten"},
      {"\"piece\":17", "\"piece\":0", "\"piece\" is 0, not 1 to"},
  };
  ExpectEachRefused(good, cases);
  RecordLine line;
  const struct {
    const char* Text;
    const char* Says;
  } others[] = {
      {"{\"game\":1,\"change\":3,\"garbage\":7,\"lookahead\":1}", "\"garbage\" is 7, not a multiple of 5"},
      {"{\"game\":1,\"change\":3,\"garbage\":60,\"lookahead\":1}", "\"garbage\" is 60, not 5 to 55"},
      {"{\"game\":1,\"end\":\"won\",\"pieces\":3,\"clears\":[0,0,0,0]}", "\"end\" is not an ending"},
      {"{\"game\":0,\"end\":\"topout\",\"pieces\":3,\"clears\":[0,0,0,0]}", "\"game\" is 0"},
      {"{\"run\":\"x\",\"seed\":-1}", "\"seed\" is not a whole number of 0 or more"},
      {"{\"game\":1,\"seed\":1,\"speed\":1,\"garbage\":55,\"lookahead\":1,\"weights\":\"00FF00FF00FF00FF\","
       "\"map\":[]}",
       "\"weights\" is not 16 hexadecimal digits"},
      {"[1,2]", "not a JSON object"},
      {"{\"game\":1,\"piece\":", "not a JSON object"},
  };
  // These lines are not edits of the piece line, so each is parsed directly.
  for (const auto& c : others) {
    std::string error;
    EXPECT_FALSE(ParseRecordLine(c.Text, line, error)) << c.Text;
    EXPECT_NE(error.find(c.Says), std::string::npos) << c.Text << ": " << error;
  }
}

// A game continued from another's position: its start line states the position whole, one a
// reader of earlier versions still reads as a start line.
StartRecord SampleContinuation() {
  // Game 5 continues game 2 from piece 41, with From.Pieces equal to FromPiece as the parser
  // requires (see the "pieces" 40 case below).
  StartRecord start{5, 7, 10, 25, 1, "0123456789abcdef", {}};
  start.FromGame = 2;
  start.FromPiece = 41;
  start.From.Pieces = 41;
  start.From.Board.Cells[1][1] = kGreyCell;
  start.From.Board.Cells[10][20] = kI;
  // The front bag down to its last two kinds, the next bag whole.
  const std::int32_t queue[kQueueSlots + 1] = {0, kL, kO, 0, 0, 0, 0, 0, kT, kZ, kS, kJ, kI, kO, kL};
  std::memcpy(start.From.Queue.Slots, queue, sizeof queue);
  start.From.Random = 0xfedcba9876543210u;
  start.From.Clears.Counts[1] = 3;
  start.From.Clears.Counts[4] = 1;
  return start;
}

// Returns the line without its newline, ready for ParseRecordLine.
std::string StartLine(const StartRecord& start) {
  RecordLineBuffer buffer;
  const std::size_t n = FormatStartLine(start, buffer);
  return std::string(buffer, n - 1);
}

TEST(RecordLines, AContinuationsStartLineRoundTrips) {
  const StartRecord start = SampleContinuation();
  const std::string text = StartLine(start);
  const std::string tail =
      ",\"queue\":[\"L\",\"O\",null,null,null,null,null,\"T\",\"Z\",\"S\",\"J\",\"I\",\"O\",\"L\"],"
      "\"random\":\"fedcba9876543210\",\"pieces\":41,\"clears\":[3,0,0,1]}";
  ASSERT_GT(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  // The board's first row begins 8,0 because only cell [1][1] of row 1 is grey.
  EXPECT_NE(text.find(",\"from\":{\"game\":2,\"piece\":41},\"board\":[[8,0,"), std::string::npos) << text;
  RecordLine line;
  std::string error;
  ASSERT_TRUE(ParseRecordLine(text, line, error)) << error;
  ASSERT_EQ(line.Kind, RecordLineKind::Start);
  EXPECT_EQ(std::memcmp(&line.Start, &start, sizeof start), 0);
  // PiecesAtStart gives the position's piece count for a continuation.
  EXPECT_EQ(PiecesAtStart(line.Start), 41);

  // A game that starts afresh writes none of it.
  StartRecord fresh = start;
  // FromGame 0 alone marks a fresh game: the other From fields stay set, yet none of them is
  // written and PiecesAtStart gives 0.
  fresh.FromGame = 0;
  EXPECT_EQ(StartLine(fresh).find("from"), std::string::npos);
  ASSERT_TRUE(ParseRecordLine(StartLine(fresh), line, error)) << error;
  EXPECT_EQ(PiecesAtStart(line.Start), 0);
}

TEST(RecordLines, AContinuationsPositionOutOfItsRangeIsRefused) {
  const std::string good = StartLine(SampleContinuation());
  // The last case makes the four-row count 536870912, which is 2147483648 rows, one past the
  // largest 32-bit int, together with the 3 single rows.
  const Replacement cases[] = {
      {"\"piece\":41}", "\"piece\":0}", "\"piece\" is 0, not 1 to"},
      {"{\"game\":2,", "{\"game\":-2,", "\"game\" is -2, not 1 to"},
      {"\"pieces\":41", "\"pieces\":40", "\"pieces\" is 40, not the piece it plays on from, 41"},
      {"\"pieces\":41", "\"pieces\":2147483647", "\"pieces\" is 2147483647, not 1 to"},
      {"\"from\":{\"game\":2,\"piece\":41}", "\"from\":[2,41]", "\"from\" is not"},
      {"\"random\":\"fedcba9876543210\"", "\"random\":18364758544493064720",
       "\"random\" is not 16 hexadecimal"},
      {"\"random\":\"fedcba9876543210\"", "\"random\":\"FEDCBA9876543210\"",
       "\"random\" is not 16 hexadecimal"},
      {"\"random\":\"fedcba9876543210\"", "\"random\":\"fedcba987654321\"",
       "\"random\" is not 16 hexadecimal"},
      {"\"L\",\"O\",null", "\"L\",\"L\",null", "\"queue\" is not two bags of the seven kinds"},
      {"null,null,\"T\"", "\"Z\",null,\"T\"", "\"queue\" is not two bags of the seven kinds"},
      {"\"L\",\"O\",null", "null,\"O\",null", "\"queue\" is not a piece letter"},
      {"\"I\",\"O\",\"L\"]", "\"I\",\"O\",null]", "\"queue\" is not a piece letter"},
      {"\"I\",\"O\",\"L\"]", "\"I\",\"O\"]", "\"queue\" is not 14 slots"},
      {"\"board\":[[8,0,", "\"board\":[[17,0,", "\"board\" has a cell that is no cell code"},
      {"\"clears\":[3,0,0,1]", "\"clears\":[3,0,0]", "\"clears\" is not four counts"},
      {"\"clears\":[3,0,0,1]", "\"clears\":[3,0,0,536870912]", "\"clears\" count more rows"},
  };
  ExpectEachRefused(good, cases);
  RecordLine line;
  // Without its "from", the rest are keys of a later version, skipped: a fresh game's start.
  std::string text = good;
  // Once "from" is removed, the position's keys are skipped as unknown keys, so the line parses as
  // a fresh start.
  text.erase(text.find(",\"from\""), std::string(",\"from\":{\"game\":2,\"piece\":41}").size());
  std::string error;
  ASSERT_TRUE(ParseRecordLine(text, line, error)) << error;
  EXPECT_EQ(PiecesAtStart(line.Start), 0);
}

TEST(RecordLines, RunSeedIsPlainDecimal) {
  EXPECT_EQ(ParseRunSeed("18446744073709551615"), 18446744073709551615u);
  EXPECT_EQ(ParseRunSeed("0"), 0u);
  // Rejected: empty, any sign, hex, leading space, one past the 64-bit maximum, and exponent
  // notation.
  for (const char* bad : {"", "-1", "+5", "0x10", " 1", "18446744073709551616", "1e3"})
    EXPECT_FALSE(ParseRunSeed(bad).has_value()) << bad;
}

}  // namespace
}  // namespace zorvel
