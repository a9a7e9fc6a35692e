/*
 * Checks that RaiseGarbageRow pushes every column up one row, losing row 20. The new bottom row
 * gets nine grey cells and one empty gap, and the gap column comes from game.Random.
 */
#include "field/garbage.h"

#include <gtest/gtest.h>

#include "tests/support/test_game.h"

namespace zorvel {
namespace {

TEST(RaiseGarbageRow, PushesUpAndAddsNineGreyCellsWithOneGap) {
  for (std::uint64_t seed = 1; seed <= 50; ++seed) {
    Game game = testing::MakeGame(seed);
    // Column 3 gets r % 16 + 1 in rows 1..20, e.g. 1 at row 16. After the raise, row r must hold
    // what row r - 1 had.
    for (int r = 1; r <= 20; ++r) game.Field.Cells[3][r] = r % 16 + 1;
    RaiseGarbageRow(game.Field, game.Random);
    int grey = 0, gap = 0;
    for (int c = 1; c <= 10; ++c) {
      grey += game.Field.Cells[c][1] == kGreyCell;
      if (game.Field.Cells[c][1] == 0) gap = c;
    }
    EXPECT_EQ(grey, 9);
    EXPECT_NE(gap, 0);
    for (int r = 2; r <= 20; ++r) EXPECT_EQ(game.Field.Cells[3][r], (r - 1) % 16 + 1);  // row 20 lost
    for (int r = 21; r <= 24; ++r) EXPECT_EQ(game.Field.Cells[3][r], 0);
    EXPECT_EQ(game.Field.Cells[0][1], 0);
  }
}

TEST(RaiseGarbageRow, GapColumnComesFromRandomNine) {
  Game game = testing::MakeGame();
  game.Random.Override = testing::AlwaysUpperBound;
  // A draw of its upper bound puts the gap in column 10, and a draw of 0 puts it in column 1. The
  // first gap has then moved up to row 2.
  RaiseGarbageRow(game.Field, game.Random);
  EXPECT_EQ(game.Field.Cells[10][1], 0);
  game.Random.Override = testing::AlwaysZero;
  RaiseGarbageRow(game.Field, game.Random);
  EXPECT_EQ(game.Field.Cells[1][1], 0);
  EXPECT_EQ(game.Field.Cells[10][2], 0);
}

}  // namespace
}  // namespace zorvel
