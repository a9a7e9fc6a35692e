#include "record/record_io.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace zorvel {
namespace {

namespace fs = std::filesystem;

class RecordFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("zorvel_record_io_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  // Writes `text` through the record writer: gzip-compressed when the name ends in ".gz".
  std::string Write(const std::string& name, const std::string& text) {
    RecordFile file;
    std::string error;
    EXPECT_TRUE(file.Open(Path(name), error)) << error;
    EXPECT_TRUE(file.Writer().Write(text));
    EXPECT_TRUE(file.Commit(error)) << error;
    return Path(name);
  }

 private:
  fs::path dir_;
};

std::string PieceLine(std::int32_t game, std::int32_t piece, std::int32_t cleared = 0) {
  PieceRecord record{};
  record.Game = game;
  record.Piece = piece;
  record.Kind = kO;
  record.Next[0] = record.Next[1] = kI;
  record.Rotation = 1;
  record.Column = 4;
  record.Row = 2;
  record.Cleared = cleared;
  RecordLineBuffer buffer;
  return std::string(buffer, FormatPieceLine(record, buffer));
}

std::string EndLine(std::int32_t game, std::int32_t pieces, const char* end = "max-pieces",
                    const char* clears = "[0,0,0,0]") {
  return "{\"game\":" + std::to_string(game) + ",\"end\":\"" + end +
         "\",\"pieces\":" + std::to_string(pieces) + ",\"clears\":" + clears + "}\n";
}

std::string StartLine(std::int32_t game, std::uint64_t seed) {
  RecordLineBuffer buffer;
  const StartRecord start{game, seed, 1, 55, 1, {}, {}};
  return std::string(buffer, FormatStartLine(start, buffer));
}

const std::string kRun =
    "{\"run\":\"zorvel-sim 1.0.0\",\"seed\":7,\"games\":2,\"max_pieces\":2,\"shard\":[1,1],\"lookahead\":1,"
    "\"garbage\":55,\"weights\":\"0123456789abcdef\"}\n";

// A trace of the simulator, plain and compressed: its run line, and each game whole and in order.
TEST_F(RecordFiles, StrictReadingTakesWholeGamesInOrder) {
  const std::string trace = kRun + StartLine(1, 7) + PieceLine(1, 1) + PieceLine(1, 2, 1) +
                            EndLine(1, 2, "max-pieces", "[1,0,0,0]") + StartLine(2, 7) + PieceLine(2, 1) +
                            EndLine(2, 2, "topout");
  for (const char* name : {"t.jsonl", "t.jsonl.gz"}) {
    RecordGameReader reader(RecordGameReader::Mode::Strict, true);
    std::string error;
    ASSERT_TRUE(reader.Open(Write(name, trace), error)) << error;
    RecordGame game;
    ASSERT_TRUE(reader.Next(game)) << reader.Error();
    ASSERT_TRUE(reader.Run().has_value());
    EXPECT_EQ(reader.Run()->Seed, 7u);
    EXPECT_EQ(game.Game, 1);
    ASSERT_TRUE(game.Start.has_value());
    EXPECT_EQ(game.Pieces.size(), 2u);
    EXPECT_EQ(game.Result.Rows, 1);
    EXPECT_EQ(game.Lines.size(), 4u);  // the run line belongs to no game
    ASSERT_TRUE(reader.Next(game)) << reader.Error();
    EXPECT_EQ(game.Result.End, GameEnd::TopOut);
    EXPECT_FALSE(reader.Next(game));
    EXPECT_EQ(reader.Error(), "") << name;
  }
}

TEST_F(RecordFiles, StrictReadingNamesTheLineThatBreaksTheGame) {
  const struct {
    std::string Text;
    std::string Says;
    bool Truncated;
  } cases[] = {
      {PieceLine(1, 1) + PieceLine(1, 3), "t.jsonl:2: piece 3 where piece 2 of game 1 was due", false},
      {PieceLine(1, 1) + EndLine(1, 3), "t.jsonl:2: the end line counts 3 pieces after 1 piece lines", false},
      {PieceLine(1, 1, 2) + EndLine(1, 1), "t.jsonl:2: the end line's clears do not match the pieces", false},
      {PieceLine(2, 1) + EndLine(2, 1) + PieceLine(1, 1), "t.jsonl:3: game 1 comes after game 2", false},
      {PieceLine(1, 1) + PieceLine(2, 1), "t.jsonl:2: game 1 has no end line before game 2", false},
      {PieceLine(1, 1), "t.jsonl:1: game 1 has no end line: the trace is cut off", true},
      {PieceLine(1, 1).substr(0, 40), "t.jsonl:1: the last line is cut off", true},
  };
  for (const auto& c : cases) {
    RecordGameReader reader;
    std::string error;
    ASSERT_TRUE(reader.Open(Write("t.jsonl", c.Text), error));
    RecordGame game;
    while (reader.Next(game)) {
    }
    EXPECT_NE(reader.Error().find(c.Says), std::string::npos) << reader.Error();
    EXPECT_EQ(reader.Truncated(), c.Truncated) << c.Says;
  }
}

// A game continued from another's position counts on from it: its piece lines from the position's
// next piece, its end line's counts with the position's pieces and clears; without an end line, its
// result as far as its pieces tell starts from them too.
TEST_F(RecordFiles, AContinuedGameCountsOnFromItsPosition) {
  StartRecord start{2, 7, 1, 55, 1, {}, {}};
  start.FromGame = 1;
  start.FromPiece = start.From.Pieces = 40;
  for (std::int32_t i = 1; i <= kBagSize; ++i)
    start.From.Queue.Slots[i] = start.From.Queue.Slots[i + kBagSize] = i;
  start.From.Clears.Counts[1] = 3;
  RecordLineBuffer buffer;
  const std::string begin(buffer, FormatStartLine(start, buffer));
  const std::string pieces = PieceLine(2, 41) + PieceLine(2, 42, 1);
  const struct {
    std::string Text;
    std::string Says;  // "" for a game read whole
  } cases[] = {
      {begin + pieces + EndLine(2, 42, "max-pieces", "[4,0,0,0]"), ""},
      {begin + PieceLine(2, 1), "t.jsonl:2: piece 1 where piece 41 of game 2 was due"},
      {begin + pieces + EndLine(2, 2, "max-pieces", "[1,0,0,0]"),
       "t.jsonl:4: the end line counts 2 pieces after 2 piece lines from piece 41"},
      {begin + EndLine(2, 42, "max-pieces", "[3,0,0,0]"),
       "t.jsonl:2: the end line counts 42 pieces after 0 piece lines from piece 41"},
      {begin + pieces + EndLine(2, 42, "max-pieces", "[1,0,0,0]"),
       "t.jsonl:4: the end line's clears do not match the pieces"},
  };
  for (const auto& c : cases) {
    RecordGameReader reader;
    std::string error;
    ASSERT_TRUE(reader.Open(Write("t.jsonl", c.Text), error));
    RecordGame game;
    const bool read = reader.Next(game);
    EXPECT_EQ(read, c.Says.empty()) << reader.Error();
    if (read) {
      EXPECT_EQ(game.PiecesBefore(), 40);
      EXPECT_EQ(game.LastPiece(), 42);
    } else {
      EXPECT_NE(reader.Error().find(c.Says), std::string::npos) << reader.Error();
    }
  }

  RecordGameReader lenient(RecordGameReader::Mode::Lenient);
  std::string error;
  ASSERT_TRUE(lenient.Open(Write("r.jsonl", begin + pieces), error));
  RecordGame game;
  ASSERT_TRUE(lenient.Next(game)) << lenient.Error();
  EXPECT_FALSE(game.HasEnd);
  EXPECT_EQ(game.Result.Pieces, 42);
  EXPECT_EQ(game.Result.Clears[1], 4);
  EXPECT_EQ(game.Result.Rows, 4);
}

// The program's record: runs append to it, so game numbers repeat, and a run cut by a crash leaves a
// game without its end line. Each game is read as it was played.
TEST_F(RecordFiles, LenientReadingTakesAppendedRunsAndCutGames) {
  const std::string record = StartLine(1, 5) + PieceLine(1, 1) + PieceLine(1, 2) +  // cut by a crash
                             StartLine(1, 6) + PieceLine(1, 1) + EndLine(1, 2, "stopped") + StartLine(2, 6) +
                             PieceLine(2, 1);
  RecordGameReader reader(RecordGameReader::Mode::Lenient);
  std::string error;
  ASSERT_TRUE(reader.Open(Write("r.jsonl", record), error));
  RecordGame game;
  const struct {
    std::int32_t Game;
    std::uint64_t Seed;
    std::size_t Pieces;
    bool HasEnd;
  } want[] = {{1, 5, 2, false}, {1, 6, 1, true}, {2, 6, 1, false}};
  for (const auto& w : want) {
    ASSERT_TRUE(reader.Next(game)) << reader.Error();
    EXPECT_EQ(game.Game, w.Game);
    ASSERT_TRUE(game.Start.has_value());
    EXPECT_EQ(game.Start->Seed, w.Seed);
    EXPECT_EQ(game.Pieces.size(), w.Pieces);
    EXPECT_EQ(game.HasEnd, w.HasEnd);
  }
  EXPECT_FALSE(reader.Next(game));
  EXPECT_EQ(reader.Error(), "");

  RecordGame second;
  FileId id;
  std::optional<RunRecord> run;
  ASSERT_TRUE(ReadRecordGame(Path("r.jsonl"), 2, second, id, run, error)) << error;
  EXPECT_EQ(second.Start->Seed, 6u);
  EXPECT_FALSE(ReadRecordGame(Path("r.jsonl"), 3, second, id, run, error));
  EXPECT_EQ(error, Path("r.jsonl") + ": no game 3 (it holds games 1 to 2)");
  std::ofstream(Path("map.zvl")) << "0,0,0,0,0,0,0,0,0,0\n";
  EXPECT_FALSE(ReadRecordGame(Path("map.zvl"), 0, second, id, run, error));
  EXPECT_EQ(error, Path("map.zvl") + ":1: not a JSON object (not a game record)");
}

// A compressed file cut short keeps its whole lines readable and says where it was cut.
TEST_F(RecordFiles, CutCompressedStreamIsReportedAfterItsLines) {
  std::string trace;
  for (std::int32_t p = 1; p <= 200; ++p) trace += PieceLine(1, p);
  const std::string path = Write("t.jsonl.gz", trace + EndLine(1, 200));
  fs::resize_file(path, fs::file_size(path) / 2);
  RecordReader reader;
  std::string error;
  ASSERT_TRUE(reader.Open(path, error));
  std::string_view line;
  std::int64_t lines = 0;
  while (reader.Next(line)) ++lines;
  EXPECT_GT(lines, 0);
  EXPECT_TRUE(reader.CutOff());
  EXPECT_NE(reader.Error().find("the compressed stream is cut off"), std::string::npos) << reader.Error();
  EXPECT_EQ(reader.Error().find("<fd:"), std::string::npos) << reader.Error();  // the user's name only
}

// A byte changed in the middle of a compressed trace: its lines may decode to text that looks sound,
// so none is given out, and the file is refused as damaged rather than taken for one cut short
// (which a resumed run would build on).
TEST_F(RecordFiles, DamagedCompressedStreamGivesNoLine) {
  std::string trace = kRun;
  for (std::int32_t p = 1; p <= 5000; ++p) trace += PieceLine(1, p);
  const std::string path = Write("t.jsonl.gz", trace + EndLine(1, 5000));
  std::string bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0xff);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;

  RecordReader reader;
  std::string error;
  ASSERT_TRUE(reader.Open(path, error)) << error;
  std::string_view line;
  EXPECT_FALSE(reader.Next(line));
  EXPECT_FALSE(reader.CutOff());
  EXPECT_EQ(reader.Error().rfind(path + ": after line ", 0), 0u) << reader.Error();
  EXPECT_NE(reader.Error().find(": the compressed stream is damaged ("), std::string::npos) << reader.Error();

  RecordGameReader games(RecordGameReader::Mode::Strict);
  ASSERT_TRUE(games.Open(path, error)) << error;
  RecordGame game;
  EXPECT_FALSE(games.Next(game));
  EXPECT_FALSE(games.Truncated());
  EXPECT_EQ(games.Error(), reader.Error());
}

}  // namespace
}  // namespace zorvel
