#include "field/row_clearing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "tests/support/test_game.h"

namespace zorvel {
namespace {

using testing::FillRow;
using testing::MakeGame;

// Row r of a column-tagged layout: cell (c, r) holds a code that tells rows apart.
void TagRow(Playfield& field, std::int32_t row, std::int32_t code) {
  FillRow(field, row, 1, 9, code);
}

TEST(MarkFullRows, HighlightsFullRowsOnly) {
  Game game = MakeGame();
  FillRow(game.Field, 1, 1, 10, kGreyCell);  // grey garbage row, complete
  FillRow(game.Field, 2, 1, 10, kT);
  game.Field.Cells[4][2] = kT + kHighlight;  // a highlighted cell is not a block
  FillRow(game.Field, 3, 1, 9, kJ);
  EXPECT_EQ(MarkFullRows(game.Field, game.Marks), 1);
  EXPECT_EQ(game.Marks.Rows[1], 1);
  EXPECT_EQ(game.Marks.Rows[2], 0);
  EXPECT_EQ(game.Marks.Rows[3], 0);
  EXPECT_EQ(game.Field.Cells[1][1], 16);
  EXPECT_EQ(game.Field.Cells[1][2], kT);
}

TEST(MarkFullRows, NoFullRowMarksAndRemovesNothing) {
  Game game = MakeGame();
  FillRow(game.Field, 1, 1, 9);
  const Playfield before = game.Field;
  EXPECT_EQ(MarkFullRows(game.Field, game.Marks), 0);
  RemoveMarkedRows(game.Field, game.Marks, game.Clears);
  EXPECT_EQ(std::memcmp(&before, &game.Field, sizeof before), 0);
  for (int n = 1; n <= 4; ++n) EXPECT_EQ(game.Clears.Counts[n], 0);
}

TEST(RemoveMarkedRows, RowsThreeAndFiveRemovedAndTheRestCloseUp) {
  Game game = MakeGame();
  for (int r = 1; r <= 8; ++r) TagRow(game.Field, r, r);  // rows 1..8 tagged with their number (1..8)
  FillRow(game.Field, 3, 1, 10, kZ);
  FillRow(game.Field, 5, 1, 10, kL);
  MarkFullRows(game.Field, game.Marks);
  RemoveMarkedRows(game.Field, game.Marks, game.Clears);
  const std::int32_t expected[] = {0, 1, 2, 4, 6, 7, 8, 0, 0};
  for (int r = 1; r <= 8; ++r) EXPECT_EQ(game.Field.Cells[1][r], expected[r]) << "row " << r;
  EXPECT_EQ(game.Clears.Counts[2], 1);
  EXPECT_EQ(game.Clears.Counts[1] + game.Clears.Counts[3] + game.Clears.Counts[4], 0);
}

TEST(RemoveMarkedRows, FourRowsFromATopStackLeaveNoCopyBehind) {
  Game game = MakeGame();
  for (int r = 1; r <= 20; ++r) TagRow(game.Field, r, r % 7 + 1);
  for (int r = 17; r <= 20; ++r) game.Field.Cells[10][r] = kI;
  MarkFullRows(game.Field, game.Marks);
  RemoveMarkedRows(game.Field, game.Marks, game.Clears);
  EXPECT_EQ(game.Clears.Counts[4], 1);
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(game.Clears.Counts[n], 0) << n;
  for (int r = 17; r <= 24; ++r) {
    for (int c = 0; c <= 10; ++c) EXPECT_EQ(game.Field.Cells[c][r], 0) << c << "," << r;
  }
  EXPECT_EQ(game.Field.Cells[1][16], 16 % 7 + 1);
}

// More than four full rows can only come from a loaded layout: survivors close up at the bottom,
// nothing is duplicated above them, and no counter moves.
TEST(RemoveMarkedRows, MoreThanFourRowsEmptyEverythingAbove) {
  Game game = MakeGame();
  for (int r = 1; r <= 12; ++r) TagRow(game.Field, r, r % 7 + 1);
  for (int r = 1; r <= 12; r += 2) game.Field.Cells[10][r] = kGreyCell;  // rows 1,3,..,11 full
  MarkFullRows(game.Field, game.Marks);
  RemoveMarkedRows(game.Field, game.Marks, game.Clears);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(game.Field.Cells[1][i + 1], (2 * (i + 1)) % 7 + 1);
  for (int r = 7; r <= 24; ++r) {
    for (int c = 1; c <= 10; ++c) EXPECT_EQ(game.Field.Cells[c][r], 0) << c << "," << r;
  }
  for (int n = 1; n <= 4; ++n) EXPECT_EQ(game.Clears.Counts[n], 0);
}

// Survivors close up in their order from the bottom, the block in row 20 included, and every row
// above the last survivor is empty up to the grid's top, however many rows went.
TEST(RemoveMarkedRows, SurvivorsUpToRowTwentyCloseUpAndNothingIsLeftAbove) {
  struct Case {
    const char* Name;
    std::vector<std::int32_t> Full;    // rows made full
    std::vector<std::int32_t> Tagged;  // rows holding blocks, the full ones included
  };
  std::vector<std::int32_t> all;
  for (std::int32_t r = 1; r <= kRows; ++r) all.push_back(r);
  const Case cases[] = {
      {"one full row under a lone block in row 20", {1}, {1, 20}},
      {"six full rows under a stack to row 20", {1, 2, 4, 6, 8, 10}, all},
      {"five full rows at the top of a stack", {16, 17, 18, 19, 20}, all},
  };
  for (const Case& c : cases) {
    Game game = MakeGame();
    for (const std::int32_t r : c.Tagged) TagRow(game.Field, r, r % 7 + 1);
    for (const std::int32_t r : c.Full) game.Field.Cells[10][r] = kGreyCell;
    std::vector<std::int32_t> survivors;  // the tags of the rows that stay, bottom first
    for (std::int32_t r = 1; r <= kRows; ++r) {
      const bool full = std::find(c.Full.begin(), c.Full.end(), r) != c.Full.end();
      if (!full) survivors.push_back(game.Field.Cells[1][r]);
    }
    EXPECT_EQ(MarkFullRows(game.Field, game.Marks), static_cast<std::int32_t>(c.Full.size())) << c.Name;
    RemoveMarkedRows(game.Field, game.Marks, game.Clears);
    for (std::int32_t r = 1; r < kGridRows; ++r) {
      const std::size_t i = static_cast<std::size_t>(r - 1);
      const std::int32_t tag = i < survivors.size() ? survivors[i] : 0;
      for (std::int32_t col = 1; col <= 9; ++col)
        EXPECT_EQ(game.Field.Cells[col][r], tag) << c.Name << ": " << col << "," << r;
      EXPECT_EQ(game.Field.Cells[10][r], 0) << c.Name << ": row " << r;
    }
  }
}

}  // namespace
}  // namespace zorvel
