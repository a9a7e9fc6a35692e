#include "render/ai_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ai/placement_search.h"

namespace zorvel {
namespace {

// Every placement of every kind names columns on the board, and the leftmost and rightmost
// placements of each rotation reach columns 1 and 10: the reference column (which may be 0 or -1)
// never shows.
TEST(CoveredColumns, EveryPlacementNamesColumnsOneToTen) {
  for (std::int32_t kind = 1; kind <= 7; ++kind) {
    const PlacementList& placements = PlacementTable(kind);
    for (std::int32_t rotation = 1; rotation <= 4; ++rotation) {
      std::int32_t first = 11;
      std::int32_t last = 0;
      for (std::int32_t i = 1; i <= placements.Count; ++i) {
        const Placement& p = placements.Items[i];
        if (p.Rotation != rotation) continue;
        const ColumnSpan span = CoveredColumns(kind, p.Rotation, p.Column);
        EXPECT_GE(span.First, 1) << "kind " << kind << ", rotation " << rotation << ", column " << p.Column;
        EXPECT_LE(span.Last, 10) << "kind " << kind << ", rotation " << rotation << ", column " << p.Column;
        first = std::min(first, span.First);
        last = std::max(last, span.Last);
      }
      if (first == 11) continue;  // a rotation the kind repeats
      EXPECT_EQ(first, 1) << "kind " << kind << ", rotation " << rotation;
      EXPECT_EQ(last, 10) << "kind " << kind << ", rotation " << rotation;
    }
  }
}

TEST(CoveredColumns, NamesOneColumnOrARange) {
  struct Case {
    std::int32_t Kind, Rotation, Column;
    const char* Text;
  };
  // I lying flat from its reference column; standing, its cells lie two columns right of its
  // reference, which is -1 in the first column; O's lies one left of its cells.
  for (const Case& c : {Case{kI, 1, 1, "R1 cols 1-4"}, Case{kI, 2, 8, "R2 col 10"},
                        Case{kI, 2, -1, "R2 col 1"}, Case{kO, 1, 0, "R1 cols 1-2"}}) {
    const ColumnSpan span = CoveredColumns(c.Kind, c.Rotation, c.Column);
    char text[24];
    PlacementText(text, sizeof text, c.Kind, c.Rotation, c.Column);
    EXPECT_EQ(std::string(text), c.Text) << span.First << "-" << span.Last;
  }
}

}  // namespace
}  // namespace zorvel
