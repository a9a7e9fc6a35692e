// The two forms of reading the column heights, against worked boards and against each other.
#include "ai/board_surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <ostream>
#include <random>
#include <sstream>
#include <string>

#include "ai/board_evaluation.h"

namespace zorvel {

void PrintTo(const BoardSurface& s, std::ostream* os) {
  *os << std::hex << "{Wells 0x" << s.Wells << ", Steep 0x" << s.Steep << ", Fall 0x" << s.Fall
      << ", Climb 0x" << s.Climb << ", Up 0x" << s.Up << std::dec << ", Rises " << s.Rises << ", MaxHeight "
      << s.MaxHeight << ", MinInnerHeight " << s.MinInnerHeight << "}";
}

namespace {

using Heights = std::array<std::int32_t, kColumns>;  // columns 1..10

ColumnScan ScanOf(const Heights& heights) {
  SearchBoard board{};
  for (std::int32_t c = 1; c <= kColumns; ++c) {
    board.Occupied[c] = (1u << heights[c - 1]) - 1u;
    board.Empty[c] = kSearchRowsMask & ~board.Occupied[c];
  }
  return ScanColumns(board);
}

struct WorkedBoard {
  const char* Name;
  Heights Columns;
  BoardSurface Expected;
};

// Checked on the column-by-column form everywhere, so it is pinned where it is the one in use.
TEST(BoardSurface, WorkedBoards) {
  // Expected: Wells, Steep, Fall, Climb, Up, Rises, MaxHeight, MinInnerHeight.
  const WorkedBoard boards[] = {
      {"empty", {}, {0, 0, 0, 0, 0, 0, 0, 0}},
      {"a well three deep in column 5; its two steps count as 0",
       {5, 5, 5, 5, 2, 5, 5, 5, 5, 5},
       {1u << 5, 0, 0, 0, 0, 0, 5, 2}},
      {"two deep is no well: a fall and a climb",
       {5, 5, 5, 5, 3, 5, 5, 5, 5, 5},
       {0, 3u << 4, 1u << 4, 1u << 5, 1u << 5, 0, 5, 3}},
      {"both edge columns are wells against the walls",
       {0, 4, 4, 4, 4, 4, 4, 4, 4, 0},
       {(1u << 1) | (1u << 10), 0, 0, 0, 0, 0, 4, 4}},
      {"a staircase to the top: column 1 is a well, five steps of 3 and one of 2",
       {0, 3, 6, 9, 12, 15, 18, 20, 20, 20},
       {1u << 1, 0xFCu, 0, 0xFCu, 0xFCu, 5, 20, 3}},
      {"a tower in column 10 and a pit beside it",
       {20, 20, 20, 20, 20, 20, 20, 20, 0, 20},
       {1u << 9, 0, 0, 0, 0, 0, 20, 0}},
  };
  for (const WorkedBoard& board : boards) {
    SCOPED_TRACE(board.Name);
    const ColumnScan scan = ScanOf(board.Columns);
    EXPECT_EQ(ReadSurfaceByColumn(scan), board.Expected);
#if defined(__SSE2__)
    EXPECT_EQ(ReadSurfaceSse2(scan), board.Expected);
#endif
  }
}

#if defined(__SSE2__)
std::string Show(const Heights& heights) {
  std::ostringstream out;
  out << "heights";
  for (const std::int32_t h : heights) out << ' ' << h;
  return out.str();
}

// Counts boards where the two forms differ, reporting the first few.
class SurfaceComparison {
 public:
  void Check(const Heights& heights) {
    const ColumnScan scan = ScanOf(heights);
    const BoardSurface byColumn = ReadSurfaceByColumn(scan);
    const BoardSurface sse2 = ReadSurfaceSse2(scan);
    ++boards_;
    if (byColumn == sse2) return;
    if (++differing_ <= 5) {
      ADD_FAILURE() << Show(heights) << "\n  by column: " << ::testing::PrintToString(byColumn)
                    << "\n  sse2:      " << ::testing::PrintToString(sse2);
    }
  }
  ~SurfaceComparison() { EXPECT_EQ(differing_, 0) << "of " << boards_ << " boards"; }

 private:
  int boards_ = 0;
  int differing_ = 0;
};

// Every three neighbouring heights 0..20 at every place, on a flat floor, a middle and a full
// stack: every well depth, step, tie and extreme, at the edges as well as inside.
TEST(BoardSurface, BothFormsAgreeOnEveryThreeNeighbours) {
  SurfaceComparison comparison;
  for (const std::int32_t floor : {0, 10, 20}) {
    for (std::int32_t first = 0; first + 2 < kColumns; ++first) {
      for (std::int32_t a = 0; a <= kRows; ++a) {
        for (std::int32_t b = 0; b <= kRows; ++b) {
          for (std::int32_t c = 0; c <= kRows; ++c) {
            Heights heights;
            heights.fill(floor);
            heights[first] = a;
            heights[first + 1] = b;
            heights[first + 2] = c;
            comparison.Check(heights);
          }
        }
      }
    }
  }
}

// Whole boards: uniformly random heights, and stacks that wander by small steps so that several
// wells, ties and steps near the thresholds meet on one board.
TEST(BoardSurface, BothFormsAgreeOnRandomBoards) {
  SurfaceComparison comparison;
  std::mt19937 random(11);
  std::uniform_int_distribution<std::int32_t> anyHeight(0, kRows);
  std::uniform_int_distribution<std::int32_t> smallStep(-4, 4);
  for (int i = 0; i < 50000; ++i) {
    Heights heights;
    for (std::int32_t& h : heights) h = anyHeight(random);
    comparison.Check(heights);

    std::int32_t h = anyHeight(random);
    for (std::int32_t& column : heights) {
      column = h;
      h = std::clamp(h + smallStep(random), 0, kRows);
    }
    comparison.Check(heights);
  }
}
#endif

}  // namespace
}  // namespace zorvel
