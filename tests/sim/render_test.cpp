// zorvel-sim render: the board drawn at a piece, read back from the PNG cell by cell, is the
// trace's board at that piece; an animation has a frame per piece.
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "ai/weights_file.h"
#include "field/screen_geometry.h"
#include "record/record_io.h"
#include "tests/sim/sim_test_support.h"

namespace zorvel::sim {
namespace {

using testing::Sim;
using testing::SimRun;
using testing::Slurp;

// Pixels packed three bytes each (red, green, blue), row by row; At returns the pointer to pixel
// (x, y)'s red byte.
struct Rgb {
  std::vector<std::uint8_t> Bytes;
  int Width = 0;
  int Height = 0;
  const std::uint8_t* At(int x, int y) const { return &Bytes[(static_cast<std::size_t>(y) * Width + x) * 3]; }
};

// A plain PNG reader's view of the file: for an animated PNG, its first frame.
Rgb ReadPng(const std::string& bytes) {
  // libpng's simplified API needs the struct zeroed and its version set before reading begins.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Rgb picture;
  // An unreadable file gives an empty Rgb with width 0, which the width asserts in the callers
  // catch.
  if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) return picture;
  // The format is set after the header is read, so finish_read converts any PNG to 8-bit RGB.
  image.format = PNG_FORMAT_RGB;
  picture.Width = static_cast<int>(image.width);
  picture.Height = static_cast<int>(image.height);
  // PNG_IMAGE_SIZE gives the buffer size for the chosen format: width times height times 3 bytes.
  picture.Bytes.resize(PNG_IMAGE_SIZE(image));
  // A failed decode also gives back an empty picture.
  if (png_image_finish_read(&image, nullptr, picture.Bytes.data(), 0, nullptr) == 0) picture = Rgb{};
  return picture;
}

class Render : public testing::SimFiles {
 protected:
  void SetUp() override {
    // After the base class sets up, the working directory becomes the source tree, so relative
    // paths such as png/block.png and the fuzz corpus trace resolve there.
    testing::SimFiles::SetUp();
    // The game's images, as the program finds them in its working folder.
    std::filesystem::current_path(ZORVEL_SOURCE_DIR);
    sheet_ = ReadPng(Slurp("png/block.png"));
    // 80 pixels is four 20-pixel tiles a row, the layout CellAt relies on.
    ASSERT_EQ(sheet_.Width, 80);
  }

  // The tile code 1..8 whose picture fills cell (c, r), or 0 when none does.
  std::int32_t CellAt(const Rgb& screen, std::int32_t c, std::int32_t r) const {
    // Tile k lies at column (k-1)%4 and row (k-1)/4 of the sheet: tile 6 starts at x 20, y 20.
    for (std::int32_t k = 1; k <= 8; ++k) {
      bool same = true;
      const int tileX = 20 * ((k - 1) % 4), tileY = 20 * ((k - 1) / 4);
      for (int y = 0; y < 20 && same; ++y) {
        for (int x = 0; x < 20 && same; ++x) {
          const std::uint8_t* a = screen.At(CellX(c) + x, CellY(r) + y);
          const std::uint8_t* b = sheet_.At(tileX + x, tileY + y);
          // Each channel may differ by at most 2; the first tile that matches every pixel wins,
          // and an empty cell matches none and gives 0.
          for (int i = 0; i < 3; ++i) same = same && std::abs(a[i] - b[i]) <= 2;
        }
      }
      if (same) return k;
    }
    return 0;
  }

  // Renders pieces of game `game` and holds each drawn board to the trace's.
  void ExpectBoardsDrawn(const std::string& trace, std::int32_t game) {
    RecordGame record;
    FileId id;
    std::optional<RunRecord> run;
    std::string error;
    ASSERT_TRUE(ReadRecordGame(trace, game, record, id, run, error)) << error;
    const auto pieces = static_cast<std::int32_t>(record.Pieces.size());
    ASSERT_GT(pieces, 20);
    // Checks pieces 1 to 5, then every ninth piece (14, 23, 32, ...), so early boards are all
    // checked and later ones sampled.
    for (std::int32_t n = 1; n <= pieces; n += n < 5 ? 1 : 9) {
      const SimRun rendered = Sim({"render", trace, "--game", std::to_string(game), "--piece",
                                   std::to_string(n), "--out", Path("pos.png")});
      ASSERT_EQ(rendered.Code, 0) << rendered.Err;
      const Rgb screen = ReadPng(Slurp(Path("pos.png")));
      ASSERT_EQ(screen.Width, kScreenWidth);
      // Piece n's board is at index n-1; the board's Cells are indexed column first, then row,
      // both from 1.
      const Playfield& want = record.Pieces[static_cast<std::size_t>(n - 1)].Board;
      for (std::int32_t r = 1; r <= kRows; ++r) {
        for (std::int32_t c = 1; c <= kColumns; ++c) {
          ASSERT_EQ(CellAt(screen, c, r), want.Cells[c][r])
              << trace << " piece " << n << " cell " << c << "," << r;
        }
      }
    }
  }

  Rgb sheet_;
};

TEST_F(Render, TheBoardDrawnIsTheTracesBoard) {
  const std::string layout =
      Put("layout.zvl", "8,8,8,0,8,8,8,8,8,8\n8,0,8,8,8,8,8,8,8,0\n0,0,0,0,0,3,3,0,0,0\n");
  struct TraceCase {
    std::vector<std::string> Args;
    std::int32_t Game;
  };
  // Game 2 of a garbage run, a run with a look-ahead of 2, and a run from a custom starting
  // layout.
  const TraceCase cases[] = {
      {{"--seed", "5", "--games", "2", "--max-pieces", "120", "--garbage", "10"}, 2},
      {{"--seed", "6", "--games", "1", "--max-pieces", "60", "--garbage", "15", "--lookahead", "2"}, 1},
      {{"--seed", "7", "--games", "1", "--max-pieces", "80", "--map", layout}, 1},
  };
  for (const TraceCase& c : cases) {
    // Each case's play run writes over the same trace file.
    std::vector<std::string> args{"play", "--trace", Path("trace.jsonl")};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    const SimRun played = Sim(args);
    ASSERT_EQ(played.Code, 0) << played.Err;
    ExpectBoardsDrawn(Path("trace.jsonl"), c.Game);
  }
}

TEST_F(Render, PiecesNToMAreAnAnimationWhoseFirstFrameIsPieceN) {
  ASSERT_EQ(Sim({"play", "--seed", "3", "--max-pieces", "30", "--trace", Path("t.jsonl")}).Code, 0);
  ASSERT_EQ(Sim({"render", Path("t.jsonl"), "--piece", "12", "--out", Path("one.png")}).Code, 0);
  const SimRun run = Sim(
      {"render", Path("t.jsonl"), "--piece", "12", "--to", "20", "--fps", "4", "--out", Path("many.png")});
  ASSERT_EQ(run.Code, 0) << run.Err;
  const std::string apng = Slurp(Path("many.png"));
  // acTL: 9 frames, looping; every fcTL shows its frame for 1/4 second.
  const std::size_t actl = apng.find("acTL");
  ASSERT_NE(actl, std::string::npos);
  // The chunk data starts at actl+4; its first field is the frame count, a 4-byte big-endian
  // number, whose low byte is at actl+7.
  EXPECT_EQ(static_cast<unsigned char>(apng[actl + 7]), 9u);
  std::int32_t frames = 0;
  for (std::size_t at = apng.find("fcTL"); at != std::string::npos; at = apng.find("fcTL", at + 1)) {
    ++frames;
    // In fcTL data, the delay numerator and denominator (2 bytes each) come after 20 bytes of
    // sequence number, size and offset fields: 1/4 second.
    EXPECT_EQ(apng.substr(at + 4 + 20, 4), std::string("\0\1\0\4", 4));
  }
  EXPECT_EQ(frames, 9);
  // A plain reader sees the default image, which must match the single render of piece 12 pixel
  // for pixel.
  const Rgb first = ReadPng(apng);
  ASSERT_EQ(first.Width, kScreenWidth);
  EXPECT_EQ(first.Bytes, ReadPng(Slurp(Path("one.png"))).Bytes);
  // A single piece is a plain PNG with no acTL chunk.
  EXPECT_EQ(Slurp(Path("one.png")).find("acTL"), std::string::npos);
}

TEST_F(Render, BadRequestsWriteNothing) {
  ASSERT_EQ(Sim({"play", "--seed", "3", "--max-pieces", "30", "--trace", Path("t.jsonl")}).Code, 0);
  // A weight set with Hole changed to 100; tuned.jsonl is played with it, and rendering that trace
  // without the same set is refused.
  EvaluationWeights tuned = kBuiltInWeights;
  tuned.Hole = 100;
  std::ofstream(Path("tuned.json")) << WeightsJson(tuned);
  ASSERT_EQ(Sim({"play", "--seed", "3", "--max-pieces", "30", "--weights", Path("tuned.json"), "--trace",
                 Path("tuned.jsonl")})
                .Code,
            0);
  // Also refused: piece 31 of a 30-piece game, --to before --piece, a game the trace lacks, output
  // onto the input trace, a missing trace, and piece 0.
  const std::vector<std::vector<std::string>> bad = {
      {"render", Path("tuned.jsonl"), "--piece", "1", "--out", Path("x.png")},
      {"render", Path("t.jsonl"), "--piece", "1", "--weights", Path("tuned.json"), "--out", Path("x.png")},
      {"render", Path("t.jsonl"), "--piece", "31", "--out", Path("x.png")},
      {"render", Path("t.jsonl"), "--piece", "5", "--to", "4", "--out", Path("x.png")},
      {"render", Path("t.jsonl"), "--game", "2", "--piece", "1", "--out", Path("x.png")},
      {"render", Path("t.jsonl"), "--piece", "1", "--out", Path("t.jsonl")},
      {"render", Path("missing.jsonl"), "--piece", "1", "--out", Path("x.png")},
      {"render", Path("t.jsonl"), "--piece", "0", "--out", Path("x.png")},
  };
  for (const std::vector<std::string>& args : bad) {
    const SimRun run = Sim(args);
    EXPECT_EQ(run.Code, 2) << args[2];
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
    // No refused case may create x.png.
    EXPECT_FALSE(std::filesystem::exists(Path("x.png")));
  }
  // With the set it was played with, the same game is drawn.
  EXPECT_EQ(Sim({"render", Path("tuned.jsonl"), "--piece", "1", "--weights", Path("tuned.json"), "--out",
                 Path("x.png")})
                .Code,
            0);
}

// A game continued from piece 30 of another, with pieces 31 to 35: it shows the position it
// started from and its own pieces, and names that range for any other.
TEST_F(Render, AContinuedGameHasThePiecesFromItsPositionOn) {
  // A relative path, found under the source tree set in SetUp.
  const std::string trace = "tests/fuzz/corpus/record_game_fuzz/continuation";
  const struct {
    std::string Piece, To, Says;  // Says "" for a picture drawn
  } cases[] = {
      {"30", "35", ""},
      {"36", "0", "game 2 has pieces 30 to 35, not 36"},
      {"29", "0", "game 2 has pieces 30 to 35, not 29"},
      {"31", "40", "game 2 has pieces 30 to 35, not 40"},
  };
  for (const auto& c : cases) {
    const SimRun run =
        Sim({"render", trace, "--game", "2", "--piece", c.Piece, "--to", c.To, "--out", Path("x.png")});
    if (c.Says.empty()) {
      EXPECT_EQ(run.Code, 0) << run.Err;
    } else {
      // The error names the trace and the range of pieces game 2 holds.
      EXPECT_EQ(run.Err, "zorvel-sim: " + trace + ": " + c.Says + "\n");
    }
  }
}

}  // namespace
}  // namespace zorvel::sim
