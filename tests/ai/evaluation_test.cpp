// Board measurements and scores, checked on both the game's AI and the literal oracle.
#include <gtest/gtest.h>

#include "ai/board_evaluation.h"
#include "ai/reference/reference_ai.h"
#include "tests/ai/ai_test_support.h"

namespace zorvel {
namespace {

using testing::Board;
using testing::Fill;

// The expected score comes from EvaluateBoard on the measurements of Field, with RowsRemoved
// passed to ComputeFeatures.
struct ScoreCase {
  const char* Name;
  Playfield Field;
  std::int32_t RowsRemoved;
  EvaluationContext Context;
  std::int32_t Expected;
};

TEST(EvaluateBoard, WorkedBoards) {
  // The second and third cases differ only in the context's third value, 0 against 1, and that
  // raises the score from 160 to 360.
  const ScoreCase cases[] = {
      {"empty board", Board({}), 0, {0, 1, 0}, 380},
      {"row 1 short of column 10", Board({{1, 9, 1, 1}}), 0, {0, 2, 0}, 160},
      {"same, the current piece cleared a row", Board({{1, 9, 1, 1}}), 0, {0, 2, 1}, 360},
      {"deep well in column 1", Board({{2, 10, 1, 4}}), 0, {0, 5, 0}, 100},
      {"inner well in column 5", Board({{1, 4, 1, 4}, {6, 10, 1, 4}}), 0, {0, 5, 0}, 2500},
      {"one hole below the lowest inner column", Board({{1, 9, 1, 3}, {3, 3, 2, 2, 0}}), 0, {0, 4, 0}, 1720},
  };
  for (const ScoreCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The same board and row count go through the search board and through the oracle's copy; both
    // must give Expected.
    const BoardFeatures fast = ComputeFeatures(LoadSearchBoard(c.Field), c.RowsRemoved);
    EXPECT_EQ(EvaluateBoard(fast, c.Context), c.Expected);
    const BoardFeatures literal =
        reference::ComputeFeatures(reference::CopyPlayfield(c.Field), c.RowsRemoved);
    EXPECT_EQ(reference::EvaluateBoard(literal, c.Context), c.Expected);
  }
}

// The measurements the worked boards turn on.
TEST(ComputeFeatures, WorkedBoardMeasurements) {
  // Columns 2..10 are filled to row 4, so column 1 is a well with its bottom at 1 and a depth of
  // 4.
  const BoardFeatures edgeWell = ComputeFeatures(LoadSearchBoard(Board({{2, 10, 1, 4}})), 0);
  EXPECT_EQ(edgeWell.LowestWellBottom, 1);
  EXPECT_EQ(edgeWell.LowestWellDepth, 4);
  EXPECT_EQ(edgeWell.ClearBonus, 30);

  // Column 5 is empty between columns of height 4, so the spread is 4 - 0 = 4.
  const BoardFeatures innerWell = ComputeFeatures(LoadSearchBoard(Board({{1, 4, 1, 4}, {6, 10, 1, 4}})), 0);
  EXPECT_EQ(innerWell.InnerWell, 1);
  EXPECT_EQ(innerWell.MinInnerHeight, 0);
  EXPECT_EQ(innerWell.HeightSpread, 4);

  // Clearing cell (3, 2) under the row-3 block gives one hole with one cell above it. Column 10
  // stays empty, so its well bottom is 1.
  const BoardFeatures hole = ComputeFeatures(LoadSearchBoard(Board({{1, 9, 1, 3}, {3, 3, 2, 2, 0}})), 0);
  EXPECT_EQ(hole.HoleScore, 1);
  EXPECT_EQ(hole.TopHoleCover, 1);
  EXPECT_EQ(hole.MaxBuriedEmpty, 1);
  EXPECT_EQ(hole.HoleRuns, 1);
  EXPECT_EQ(hole.WellBottom[10], 1);

  // Two wells with the same bottom, one in column 1: no second well.
  const BoardFeatures twoWells = ComputeFeatures(LoadSearchBoard(Board({{2, 4, 1, 5}, {6, 10, 1, 5}})), 0);
  EXPECT_EQ(twoWells.WellCount, 2);
  EXPECT_EQ(twoWells.LowestWellBottom, 1);
  EXPECT_EQ(twoWells.SecondWellBottom, 0);

  // Four rows removed: the bonus ignores everything else, even holes.
  EXPECT_EQ(ComputeFeatures(LoadSearchBoard(Board({{1, 9, 1, 3}, {3, 3, 2, 2, 0}})), 4).ClearBonus, 50000);
}

// Single terms, on features set by hand over a base with one hole (so the terms for boards without
// holes stay out).
TEST(EvaluateBoard, SingleTerms) {
  BoardFeatures base{};
  // With an all-zero context the base scores 1000, so each case's difference from it is the one
  // term its Set changes.
  base.HoleScore = 1;  // 900, and 100 more for hole runs unchanged
  const EvaluationContext context{0, 0, 0};
  const std::int32_t baseScore = EvaluateBoard(base, context);
  ASSERT_EQ(baseScore, 1000);

  struct TermCase {
    const char* Name;
    void (*Set)(BoardFeatures&);
    std::int32_t Added;
  };
  // The pairs pin where terms switch. Max height 13 adds 0 but 16 adds 900. Spread 5 adds 30 but 6
  // adds 240. Occupied count 126 against 127 turns the well term from 0 to 900, and cover 9 at 126
  // adds nothing.
  const TermCase cases[] = {
      {"max height 16", [](BoardFeatures& f) { f.MaxHeight = 16; }, 900},
      {"max height 13", [](BoardFeatures& f) { f.MaxHeight = 13; }, 0},
      {"spread 5", [](BoardFeatures& f) { f.HeightSpread = 5; }, 30},
      {"spread 6", [](BoardFeatures& f) { f.HeightSpread = 6; }, 240},
      {"top hole cover 5", [](BoardFeatures& f) { f.TopHoleCover = 5; }, 800},
      {"top hole cover 9", [](BoardFeatures& f) { f.TopHoleCover = 9; }, 800},
      {"cover 9 at 126 occupied", [](BoardFeatures& f) { f.TopHoleCover = 9, f.OccupiedCount = 126; }, 0},
      {"well at 127 occupied", [](BoardFeatures& f) { f.WellCount = 1, f.OccupiedCount = 127; }, 900},
      {"well at 126 occupied", [](BoardFeatures& f) { f.WellCount = 1, f.OccupiedCount = 126; }, 0},
      {"four-row bonus", [](BoardFeatures& f) { f.ClearBonus = 50000; }, -500000},
  };
  for (const TermCase& c : cases) {
    SCOPED_TRACE(c.Name);
    BoardFeatures f = base;
    c.Set(f);
    EXPECT_EQ(EvaluateBoard(f, context) - baseScore, c.Added);
    // The oracle is measured against the fast base score, so its own base must also be 1000.
    EXPECT_EQ(reference::EvaluateBoard(f, context) - baseScore, c.Added);
  }
}

// Only 0 is empty and only 1..8 occupied: other codes are neither.
TEST(ComputeFeatures, CodesOutsideOneToEight) {
  struct CodeCase {
    const char* Name;
    Playfield Field;
    std::int32_t Heights1, HoleScore, HoleRuns;
  };
  // A code-12 cell under a code-3 block gives height 2 and no hole. A -1 on top leaves the height
  // at 1. An empty row 1 under code 3 gives HoleScore 2.
  const CodeCase cases[] = {
      {"highlighted cell under a block is no hole", Board({{1, 1, 1, 1, 12}, {1, 1, 2, 2, 3}}), 2, 0, 0},
      {"negative code on top adds no height", Board({{1, 1, 1, 1, 3}, {1, 1, 2, 2, -1}}), 1, 0, 0},
      {"real hole, one row above the lowest inner column", Board({{1, 1, 2, 2, 3}}), 2, 2, 1},
      {"odd code left of covered empty cells starts a run",
       Board({{1, 2, 3, 3, 4}, {1, 1, 1, 2, 17}, {2, 2, 1, 2, 0}}), 3, 3, 2},
      {"two covered empty neighbours are one run", Board({{1, 2, 3, 3, 4}}), 3, 6, 2},
  };
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case runs once on the fast measurements and once on the oracle's, with the same
    // expectations.
    for (const BoardFeatures& f : {ComputeFeatures(LoadSearchBoard(c.Field), 0),
                                   reference::ComputeFeatures(reference::CopyPlayfield(c.Field), 0)}) {
      EXPECT_EQ(f.Heights[1], c.Heights1);
      EXPECT_EQ(f.HoleScore, c.HoleScore);
      EXPECT_EQ(f.HoleRuns, c.HoleRuns);
    }
  }
}

}  // namespace
}  // namespace zorvel
